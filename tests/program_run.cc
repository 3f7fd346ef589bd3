#include "tests/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace tests {
namespace {

[[noreturn]] void fail(const char* what, int error = errno) {
  throw std::system_error(error, std::generic_category(), what);
}

void check(int result, const char* what) {
  if (result < 0) fail(what);
}

// posix_spawn functions report their error as the result, not in errno.
void checkSpawn(int error, const char* what) {
  if (error != 0) fail(what, error);
}

// The child's standard streams are set up by dup2() onto 0, 1 and 2. Should
// the test process run without one of them, a new descriptor could land
// there and be overwritten before it is copied, so every descriptor made
// for a child is moved above them.
int aboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  check(moved, "fcntl(F_DUPFD_CLOEXEC)");
  close(fd);
  return moved;
}

struct Channel {
  int parentEnd;
  int childEnd;
};

// A pipe whose reading end stays with the test when `childWrites`.
Channel makePipe(bool childWrites) {
  int ends[2];
  check(pipe2(ends, O_CLOEXEC), "pipe2");
  int read = aboveStandardStreams(ends[0]);
  int write = aboveStandardStreams(ends[1]);
  return childWrites ? Channel{read, write} : Channel{write, read};
}

// A device or file for the child alone: the test keeps no end of it.
Channel makeUnread(ProgramRun::Output output) {
  int fd = output == ProgramRun::Output::kFullDevice
               ? open("/dev/full", O_WRONLY | O_CLOEXEC)
               : open("/tmp", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  check(fd, output == ProgramRun::Output::kFullDevice ? "open /dev/full"
                                                      : "open a file");
  return Channel{-1, aboveStandardStreams(fd)};
}

// A pseudo-terminal in raw mode, so the child's newlines arrive unchanged.
Channel makeTerminal() {
  int master;
  int slave;
  check(openpty(&master, &slave, nullptr, nullptr, nullptr), "openpty");
  master = aboveStandardStreams(master);
  slave = aboveStandardStreams(slave);
  check(fcntl(master, F_SETFD, FD_CLOEXEC), "fcntl(FD_CLOEXEC)");
  check(fcntl(slave, F_SETFD, FD_CLOEXEC), "fcntl(FD_CLOEXEC)");
  termios mode;
  check(tcgetattr(slave, &mode), "tcgetattr");
  cfmakeraw(&mode);
  check(tcsetattr(slave, TCSANOW, &mode), "tcsetattr");
  return Channel{master, slave};
}

Channel makeOutput(ProgramRun::Output output) {
  switch (output) {
    case ProgramRun::Output::kTerminal:
      return makeTerminal();
    case ProgramRun::Output::kPipe:
      return makePipe(/*childWrites=*/true);
    case ProgramRun::Output::kFullDevice:
    case ProgramRun::Output::kFile:
      return makeUnread(output);
  }
  fail("no such kind of output", EINVAL);
}

// What is started: the program itself, or the launcher that sets the
// limits and then becomes the program (see limited_start.cc).
struct Command {
  std::string path;
  std::vector<std::string> words;  // the argument vector
};

Command commandFor(const ProgramRun::Options& options) {
  Command command{options.path, {}};
  if (!options.limits.empty()) {
    command.path = PHILOSOPHERS_LIMITED_START_PATH;
    command.words.push_back(command.path);
    for (const ProgramRun::Limit& limit : options.limits) {
      command.words.push_back(std::to_string(limit.resource));
      command.words.push_back(std::to_string(limit.value));
    }
    command.words.push_back("--");
    command.words.push_back(options.path);
  }
  command.words.push_back(options.argumentZero.value_or(options.path));
  command.words.insert(command.words.end(), options.arguments.begin(),
                       options.arguments.end());
  return command;
}

// Without this, a child that has stopped reading its input would end the
// whole test process on the next writeInput().
void ignoreBrokenPipesInThisProcess() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

// Resets every signal the child could inherit as ignored or blocked, so it
// starts the way it would from a shell.
class DefaultSignals {
 public:
  DefaultSignals() {
    checkSpawn(posix_spawnattr_init(&attributes_), "posix_spawnattr_init");
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~DefaultSignals() { posix_spawnattr_destroy(&attributes_); }
  DefaultSignals(const DefaultSignals&) = delete;
  DefaultSignals& operator=(const DefaultSignals&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

class StandardStreams {
 public:
  StandardStreams(int input, int output, int error) {
    checkSpawn(posix_spawn_file_actions_init(&actions_),
               "posix_spawn_file_actions_init");
    posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, error, STDERR_FILENO);
  }
  ~StandardStreams() { posix_spawn_file_actions_destroy(&actions_); }
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A descriptor that becomes readable once the child ends, so a wait for the
// child can sit in one ppoll() with its output. Called directly: this
// glibc's own wrapper is declared without C linkage.
int openProcessDescriptor(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

timespec remainingUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
      deadline - Clock::now());
  if (left.count() < 0) left = left.zero();
  return timespec{static_cast<time_t>(left.count() / 1'000'000'000),
                  static_cast<long>(left.count() % 1'000'000'000)};
}

}  // namespace

ProgramRun::ProgramRun(Options options) {
  ignoreBrokenPipesInThisProcess();
  spawn(options);
}

ProgramRun::~ProgramRun() {
  if (!end_.has_value() && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (input_ >= 0) close(input_);
  closeStream(output_);
  closeStream(error_);
}

void ProgramRun::spawn(const Options& options) {
  Channel input = makePipe(/*childWrites=*/false);
  Channel output = makeOutput(options.output);
  Channel error = makePipe(/*childWrites=*/true);
  input_ = input.parentEnd;
  output_.fd = output.parentEnd;
  output_.ended = output.parentEnd < 0;
  error_.fd = error.parentEnd;

  Command command = commandFor(options);
  std::vector<char*> argv;
  for (std::string& word : command.words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int spawned = posix_spawn(
      &pid_, command.path.c_str(),
      StandardStreams(input.childEnd, output.childEnd, error.childEnd).get(),
      DefaultSignals().get(), argv.data(), environ);
  // Only the child may keep these ends: with a copy left here, the test
  // would never see the end of the child's output.
  close(input.childEnd);
  close(output.childEnd);
  close(error.childEnd);
  if (spawned != 0) pid_ = -1;  // there is no child to kill or reap
  checkSpawn(spawned, "posix_spawn");
  pidfd_ = openProcessDescriptor(pid_);
  check(pidfd_, "pidfd_open");
}

void ProgramRun::closeStream(Stream& stream) {
  if (stream.fd >= 0) close(stream.fd);
  stream.fd = -1;
  stream.ended = true;
}

std::optional<std::string> ProgramRun::readOutputLine(
    Clock::time_point deadline) {
  return readLine(output_, deadline);
}

std::optional<std::string> ProgramRun::readErrorLine(
    Clock::time_point deadline) {
  return readLine(error_, deadline);
}

std::optional<std::string> ProgramRun::readLine(Stream& stream,
                                                Clock::time_point deadline) {
  pumpUntil(deadline, [&] {
    return stream.ended || stream.unread.find('\n') != std::string::npos;
  });
  std::size_t newline = stream.unread.find('\n');
  if (newline == std::string::npos) return std::nullopt;
  std::string line = stream.unread.substr(0, newline);
  stream.unread.erase(0, newline + 1);
  return line;
}

void ProgramRun::writeInput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(input_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    check(static_cast<int>(written), "write to the child's standard input");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ProgramRun::closeInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

void ProgramRun::closeOutput() {
  closeStream(output_);
  output_.unread.clear();
}

void ProgramRun::jamOutput() {
  // A second writing end, opened through the reading one, fills the pipe
  // without blocking; the child keeps its own end, the test its reading
  // end, so the child's writes neither fail nor get through.
  std::string self = "/proc/self/fd/" + std::to_string(output_.fd);
  int filler = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  check(filler, "open the output pipe for writing");
  static const std::string kChunk(4096, '#');
  while (write(filler, kChunk.data(), kChunk.size()) > 0) {
  }
  int error = errno;
  close(filler);
  if (error != EAGAIN) fail("fill the output pipe", error);
  output_.ended = true;  // still open: the test only stops reading it
}

void ProgramRun::sendSignal(int signal) { check(kill(pid_, signal), "kill"); }

Termination ProgramRun::waitForExit(Clock::time_point deadline) {
  bool ended = pumpUntil(deadline, [&] {
    return end_.has_value() && output_.ended && error_.ended;
  });
  return ended ? *end_ : Termination::stillRunning();
}

std::string ProgramRun::takeUnreadOutput() {
  return std::exchange(output_.unread, {});
}

std::string ProgramRun::takeUnreadError() {
  return std::exchange(error_.unread, {});
}

bool ProgramRun::pumpUntil(Clock::time_point deadline,
                           const std::function<bool()>& done) {
  while (!done()) {
    if (!pumpOnce(deadline)) return done();
  }
  return true;
}

bool ProgramRun::pumpOnce(Clock::time_point deadline) {
  pollfd watched[3];
  Stream* streams[3] = {};
  nfds_t count = 0;
  for (Stream* stream : {&output_, &error_}) {
    if (stream->ended) continue;
    streams[count] = stream;
    watched[count++] = pollfd{stream->fd, POLLIN, 0};
  }
  if (!end_.has_value()) watched[count++] = pollfd{pidfd_, POLLIN, 0};
  if (count == 0) return false;

  timespec timeout = remainingUntil(deadline);
  int ready = ppoll(watched, count, &timeout, nullptr);
  if (ready < 0 && errno == EINTR) return true;
  check(ready, "ppoll");
  if (ready == 0) return false;
  for (nfds_t i = 0; i < count; ++i) {
    if (watched[i].revents == 0) continue;
    if (streams[i] != nullptr) {
      drain(*streams[i]);
    } else {
      reap();
    }
  }
  return true;
}

// Reads what is there now: one read() after ppoll() said it would not block.
void ProgramRun::drain(Stream& stream) {
  char buffer[65536];
  ssize_t got = read(stream.fd, buffer, sizeof buffer);
  if (got > 0) {
    stream.unread.append(buffer, static_cast<std::size_t>(got));
    return;
  }
  if (got < 0 && errno == EINTR) return;
  // End of file on a pipe; EIO on a terminal once the child has closed its
  // side. Anything else would not get better by trying again either.
  closeStream(stream);
}

void ProgramRun::reap() {
  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(pid_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  check(reaped, "waitpid");
  end_ = Termination::fromWaitStatus(status);
  close(pidfd_);
  pidfd_ = -1;
}

}  // namespace tests
