/*
 * Keeps one seat per philosopher and changes a seat only for a line that has passed. add() parses
 * the line, judge() checks it against the seats without touching them, and record() then moves the
 * writer's seat on, so each verdict rests on accepted lines alone. The first complaint fills
 * fault_, which clean() reads and which stops all later judging.
 */
#include "tests/transcript.h"

#include <algorithm>

namespace tests {
namespace {

Activity successorOf(std::optional<Activity> last) {
  if (!last.has_value()) return Activity::kThinking;
  switch (*last) {
    case Activity::kThinking:
      return Activity::kHungry;
    case Activity::kHungry:
      return Activity::kEating;
    case Activity::kEating:
      return Activity::kPuttingBack;
    case Activity::kPuttingBack:
      return Activity::kThinking;
  }
  return Activity::kThinking;
}

std::string displayName(std::int64_t philosopher) {
  return "Philosopher #" + std::to_string(philosopher);
}

}  // namespace

// A negative count becomes zero seats; cast as it is, it would turn into a huge size.
// closingSuffix is kept as a view, so its characters must outlive the transcript.
Transcript::Transcript(TableRules rules)
    : rules_(rules),
      seats_(static_cast<std::size_t>(
          std::max<std::int64_t>(rules.philosophers, 0))) {}

// The index is not checked and must lie in 0 to n - 1. Call this before that line is added, since
// only record() sets ended.
void Transcript::endsAfterFirst(std::int64_t philosopher, Activity last) {
  seats_[static_cast<std::size_t>(philosopher)].endsAfter = last;
}

bool Transcript::add(std::string_view line) {
  if (!clean()) return false;
  ++lines_;
  std::optional<StatusLine> status =
      parseStatusLine(line, rules_.closingSuffix);
  std::string why =
      status.has_value() ? judge(*status) : std::string("not a status line");
  if (!why.empty()) {
    fault_ = "line " + std::to_string(lines_) + " \"" + std::string(line) +
             "\": " + why;
    return false;
  }
  record(*status);
  return true;
}

std::string Transcript::judge(const StatusLine& line) const {
  // Must come before seats_ is indexed: at a table of 0 or -3 there are no seats, and even index 0
  // is turned away here.
  if (line.philosopher >= rules_.philosophers) {
    return "no such philosopher at a table of " +
           std::to_string(rules_.philosophers);
  }
  const Seat& seat = seats_[static_cast<std::size_t>(line.philosopher)];
  if (seat.ended) return "writes after the line it was to end after";
  Activity expected = successorOf(seat.last);
  if (line.activity != expected) {
    return std::string("expected ") + std::string(nameOf(expected)) +
           " next, after " +
           (seat.last ? std::string(nameOf(*seat.last))
                      : std::string("nothing"));
  }
  if (line.activity == Activity::kEating) return judgeMeal(line.philosopher);
  return "";
}

std::string Transcript::judgeMeal(std::int64_t philosopher) const {
  std::int64_t n = rules_.philosophers;
  // Both neighbours would be the philosopher itself, whose last line is still hungry, so the loop
  // below would object to nothing.
  if (n == 1) return "a lone philosopher has only one fork and cannot eat";
  // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: philosopher 0
  // of 5 gets 4.
  for (std::int64_t neighbour :
       {(philosopher + n - 1) % n, (philosopher + 1) % n}) {
    if (isEating(neighbour)) {
      return "eats while its neighbour " + displayName(neighbour) +
             " is still eating";
    }
  }
  return "";
}

bool Transcript::isEating(std::int64_t philosopher) const {
  const Seat& seat = seats_[static_cast<std::size_t>(philosopher)];
  return seat.last == Activity::kEating && !seat.ended;
}

void Transcript::record(const StatusLine& line) {
  Seat& seat = seats_[static_cast<std::size_t>(line.philosopher)];
  seat.last = line.activity;
  // An empty endsAfter equals no activity, so a seat without one never ends.
  seat.ended = seat.endsAfter == line.activity;
  ++seat.lines;
  if (line.activity == Activity::kEating) ++seat.meals;
}

std::int64_t Transcript::fewestLines() const {
  if (seats_.empty()) return 0;
  return std::min_element(
             seats_.begin(), seats_.end(),
             [](const Seat& a, const Seat& b) { return a.lines < b.lines; })
      ->lines;
}

std::int64_t Transcript::fewestMeals() const {
  if (seats_.empty()) return 0;
  return std::min_element(
             seats_.begin(), seats_.end(),
             [](const Seat& a, const Seat& b) { return a.meals < b.meals; })
      ->meals;
}

}  // namespace tests
