// The yardstick: a table of philosophers with the table taken away.
//
//   yardstick short|long [count]
//
// Starts `count` threads (5 when absent) that do only the work a philosopher
// cannot avoid: the same four status lines, written whole through the same
// buffered, lock-guarded standard output as the programs, and the same
// random pauses, and nothing else: no forks, no pick-up lock, no waiting for
// a neighbour. Whatever a program costs beyond what its yardstick costs at
// the same count is the price of its table.
//
//   short  the pattern of the lock-guarded and the unguarded table: think
//          0..100 ms, hungry, 0..50 ms (the pause between the two forks),
//          eating, 0..100 ms, finished.
//   long   the pattern of the transactional table: think 0..1000 ms,
//          hungry, eating at once, 0..1000 ms, done.
//
// It ends like the programs: on a line of standard input, with standard
// output flushed and status 0; a failure to start (an unknown pattern, a
// count that is no integer, a thread the system refuses) ends it with a
// report on standard error and status 1.
//
// The threads are started here with bare pthread_create and the least that
// runs the loop, so that the platform's own way of starting threads is
// measured against the yardstick rather than built into it.
#include <pthread.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/failure_report.h"
#include "platform/integer_reader.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/sleep.h"
#include "platform/standard_input.h"
#include "platform/standard_output.h"

namespace {

// The bounds of one cycle's pauses in milliseconds; a negative bound means
// no pause at that step (and no draw from the generator either).
struct Pattern {
  std::int64_t think;
  std::int64_t betweenForks;
  std::int64_t eat;
  std::string_view closingSuffix;
};

constexpr Pattern kShort{100, 50, 100,
                         " finished eating, goes back to thinking."};
constexpr Pattern kLong{1000, -1, 1000,
                        " is done eating. Going back to thinking."};

// Room for a few frames, the output call and the sleep: the loop never
// goes deeper, and the stack's untouched pages cost no memory.
constexpr std::size_t kStackSize = 64 * 1024;

void pause(std::int64_t bound) {
  if (bound < 0) return;
  platform::sleepMicroseconds(platform::randomInRange(0, bound) * 1000);
}

// One philosopher's lines, composed once like the programs compose theirs.
struct Seat {
  Seat(std::int64_t index, const Pattern& pattern)
      : pattern(pattern),
        thinking(name(index) + " is thinking."),
        hungry(name(index) + " is hungry."),
        eating(name(index) + " is eating."),
        closing(name(index) + std::string(pattern.closingSuffix)) {}

  static std::string name(std::int64_t index) {
    return "Philosopher #" + std::to_string(index);
  }

  const Pattern& pattern;
  std::string thinking;
  std::string hungry;
  std::string eating;
  std::string closing;
};

// The thread's body; a failed write ends the thread alone after a report,
// as in the programs.
void* live(void* raw) {
  const Seat& seat = *static_cast<const Seat*>(raw);
  try {
    for (;;) {
      platform::writeLine(seat.thinking);
      pause(seat.pattern.think);
      platform::writeLine(seat.hungry);
      pause(seat.pattern.betweenForks);
      platform::writeLine(seat.eating);
      pause(seat.pattern.eat);
      platform::writeLine(seat.closing);
    }
  } catch (const std::system_error& failure) {
    platform::reportFailure(failure.what());
  }
  return nullptr;
}

class Attributes {
 public:
  Attributes() {
    pthread_attr_init(&attr_);
    pthread_attr_setdetachstate(&attr_, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr_, kStackSize);
  }
  ~Attributes() { pthread_attr_destroy(&attr_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  const pthread_attr_t* get() const { return &attr_; }

 private:
  pthread_attr_t attr_;
};

const Pattern& patternNamed(std::string_view name) {
  if (name == "short") return kShort;
  if (name == "long") return kLong;
  throw std::invalid_argument("the pattern must be short or long, not \"" +
                              std::string(name) + "\"");
}

void run() {
  auto arguments = platform::arguments();
  if (arguments.empty())
    throw std::invalid_argument("usage: short|long [count]");
  const Pattern& pattern = patternNamed(arguments[0]);
  std::int64_t count =
      arguments.size() > 1 ? platform::readInteger(arguments[1]) : 5;
  const Attributes attributes;
  for (std::int64_t i = 0; i < count; ++i) {
    auto* seat = new Seat(i, pattern);  // used until the process ends
    pthread_t thread;
    int error = pthread_create(&thread, attributes.get(), live, seat);
    if (error != 0) {
      throw std::system_error(error, std::generic_category(),
                              "cannot start a thread");
    }
  }
  platform::readLine();
}

}  // namespace

int main(int argc, char** argv) {
  platform::runProcess(argc, argv, "yardstick", run);
}
