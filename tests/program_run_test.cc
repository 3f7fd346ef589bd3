#include "tests/program_run.h"

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace tests {
namespace {

using namespace std::chrono_literals;

// Generous: only a broken harness or a badly overloaded machine gets near it.
constexpr auto kPatience = 10s;

ProgramRun::Options shell(
    std::string script, ProgramRun::Output output = ProgramRun::Output::kPipe) {
  return {"/bin/sh", {"-c", std::move(script)}, output, std::nullopt};
}

TEST(ProgramRunTest, TerminalOutputArrivesLineByLineWithoutCarriageReturns) {
  ProgramRun run(shell("test -t 1 && echo terminal; read word; echo \"$word\"",
                       ProgramRun::Output::kTerminal));
  // The first line comes while the child still waits for input: live.
  EXPECT_EQ(run.readOutputLine(after(kPatience)), "terminal");
  run.writeInput("echoed\n");
  EXPECT_EQ(run.readOutputLine(after(kPatience)), "echoed");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadOutput(), "");
}

TEST(ProgramRunTest, PipedOutputIsNoTerminalAndKeepsStreamsApart) {
  ProgramRun run(
      shell("test -t 1 || echo pipe; echo complaint >&2; "
            "printf 'cut off'"));
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadOutput(), "pipe\ncut off");
  EXPECT_EQ(run.takeUnreadError(), "complaint\n");
}

TEST(ProgramRunTest, ALineReadStopsAtTheEndOfOutputAndLeavesTheRest) {
  ProgramRun run(shell("echo whole; printf 'cut off'"));
  EXPECT_EQ(run.readOutputLine(after(kPatience)), "whole");
  EXPECT_EQ(run.readOutputLine(after(kPatience)), std::nullopt);
  EXPECT_EQ(run.takeUnreadOutput(), "cut off");
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
}

TEST(ProgramRunTest, WaitsGiveUpAtTheirDeadline) {
  ProgramRun run({"/bin/cat", {}, ProgramRun::Output::kTerminal, std::nullopt});
  // cat writes nothing and does not end until it has input: both waits
  // can only end at their deadline.
  EXPECT_EQ(run.readOutputLine(after(50ms)), std::nullopt);
  EXPECT_EQ(run.waitForExit(after(50ms)), Termination::stillRunning());
  run.writeInput("late\n");
  EXPECT_EQ(run.readOutputLine(after(kPatience)), "late");
  run.closeInput();
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
}

TEST(ProgramRunTest, ReportsTheExitStatus) {
  ProgramRun run(shell("exit 3"));
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(3));
  EXPECT_EQ(run.waitForExit(after(0s)), Termination::exited(3));
}

TEST(ProgramRunTest, SignalsReachAChildThatStartedWithDefaultDispositions) {
  // Ignored here, SIGINT would stay ignored in a child started the usual way.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigaction(SIGINT, &ignore, &saved);
  ProgramRun run({"/bin/cat", {}, ProgramRun::Output::kPipe, std::nullopt});
  sigaction(SIGINT, &saved, nullptr);

  run.sendSignal(SIGINT);
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::killedBy(SIGINT));
}

// The masks as /proc shows them, hexadecimal, bit k - 1 for signal k.
std::uint64_t maskOf(const std::string& status, const std::string& field) {
  std::size_t at = status.find(field + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
}

TEST(ProgramRunTest, ChildIgnoresAndBlocksNoSignal) {
  // The harness ignores SIGPIPE in this process; the child must not inherit
  // that.
  ProgramRun run({"/bin/cat",
                  {"/proc/self/status"},
                  ProgramRun::Output::kPipe,
                  std::nullopt});
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  std::string status = run.takeUnreadOutput();
  // Signals 1 to 31; the C library keeps some real-time signals for itself.
  constexpr std::uint64_t kClassicSignals = 0x7fffffff;
  EXPECT_EQ(maskOf(status, "SigIgn") & kClassicSignals, 0u) << status;
  EXPECT_EQ(maskOf(status, "SigBlk") & kClassicSignals, 0u) << status;
}

TEST(ProgramRunTest, ArgumentZeroCanDifferFromThePath) {
  ProgramRun run({"/bin/sh",
                  {"-c", "echo \"$0\""},
                  ProgramRun::Output::kPipe,
                  "/some/where/else"});
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadOutput(), "/some/where/else\n");
}

TEST(ProgramRunTest, ClosedOutputLeavesTheChildWithoutAReader) {
  ProgramRun run(shell("read word; echo \"$word\""));
  run.closeOutput();
  run.writeInput("lost\n");
  EXPECT_EQ(run.readOutputLine(after(0s)), std::nullopt);
  // The shell's own write meets the closed pipe, and nothing in it catches
  // the signal that brings.
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::killedBy(SIGPIPE));
}

TEST(ProgramRunTest, JammedOutputHoldsUpTheChildsNextWrite) {
  ProgramRun run(shell("echo first; read word; echo \"$word\"; echo past >&2"));
  EXPECT_EQ(run.readOutputLine(after(kPatience)), "first");
  run.jamOutput();
  run.writeInput("held up\n");
  // Its echo waits for a reader that does not read: it neither fails nor
  // gets past, however long the test watches.
  EXPECT_EQ(run.waitForExit(after(300ms)), Termination::stillRunning());
  EXPECT_EQ(run.takeUnreadError(), "");
  EXPECT_EQ(run.takeUnreadOutput(), "");
}

// Where the test does not read standard output, the waits do not wait for
// it either.
TEST(ProgramRunTest, FullDeviceRefusesEveryWrite) {
  ProgramRun run(shell("echo line 2>/dev/null || echo refused >&2",
                       ProgramRun::Output::kFullDevice));
  EXPECT_EQ(run.readOutputLine(after(kPatience)), std::nullopt);
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadError(), "refused\n");
}

TEST(ProgramRunTest, FileOutputIsAFileOfTheChildsOwn) {
  ProgramRun run(shell("test -f /proc/self/fd/1 && echo file >&2; echo unseen",
                       ProgramRun::Output::kFile));
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadError(), "file\n");
  EXPECT_EQ(run.takeUnreadOutput(), "");
}

TEST(ProgramRunTest, LimitsAreSetOnTheChild) {
  // The shell counts a file's size in blocks of 512 bytes.
  ProgramRun::Options options = shell("ulimit -f; ulimit -H -f");
  options.limits = {{RLIMIT_FSIZE, 7 * 512}};
  options.argumentZero = "limited";
  ProgramRun run(options);
  EXPECT_EQ(run.waitForExit(after(kPatience)), Termination::exited(0));
  EXPECT_EQ(run.takeUnreadOutput(), "7\n7\n");
  EXPECT_EQ(run.takeUnreadError(), "");
}

TEST(ProgramRunTest, DestroyingARunKillsAndReapsItsChild) {
  pid_t pid;
  {
    ProgramRun run({"/bin/cat", {}, ProgramRun::Output::kPipe, std::nullopt});
    pid = run.pid();
    ASSERT_EQ(kill(pid, 0), 0);
  }
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace tests
