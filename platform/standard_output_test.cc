#include "platform/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr auto kDeadline = std::chrono::seconds(30);

// Points standard output at a pipe for the life of the object and collects
// everything that comes out of it. The output buffer decides how to buffer
// at its first write; every test here writes to a pipe, so it always
// buffers by blocks.
class CapturedOutput {
 public:
  CapturedOutput() {
    std::fflush(stdout);  // nothing of the test runner's may end up here
    if (::pipe(pipe_) != 0) std::abort();
    saved_ = ::dup(1);
    ::dup2(pipe_[1], 1);
    ::close(pipe_[1]);
    reader_ = std::async(std::launch::async, [fd = pipe_[0]] {
      std::string all;
      char chunk[65536];
      ssize_t got;
      while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        all.append(chunk, got);
      return all;
    });
  }

  // Everything written up to now: flushes, gives standard output back and
  // reads the pipe to its end.
  std::string finish() {
    (void)flushOutputAtExit();
    ::dup2(saved_, 1);
    ::close(saved_);
    if (reader_.wait_for(kDeadline) != std::future_status::ready) {
      ADD_FAILURE() << "the pipe never reached its end";
      std::_Exit(1);
    }
    ::close(pipe_[0]);
    return reader_.get();
  }

 private:
  int pipe_[2];
  int saved_;
  std::future<std::string> reader_;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Threads write at once, with lines of many lengths so that blocks fill at
// every offset and go out while others keep writing: every line must come
// out whole, once, and each thread's lines in the order it wrote them.
TEST(StandardOutputTest, LinesOfManyThreadsComeOutWholeAndInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 3000;
  CapturedOutput captured;
  auto writers = std::async(std::launch::async, [] {
    std::vector<std::thread> threads;
    for (int who = 0; who < kThreads; ++who) {
      threads.emplace_back([who] {
        for (int seq = 0; seq < kLinesEach; ++seq) {
          writeLine("writer " + std::to_string(who) + " line " +
                    std::to_string(seq) + " " + std::string(seq % 97, '.'));
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  });
  if (writers.wait_for(kDeadline) != std::future_status::ready) {
    ADD_FAILURE() << "writers never finished";
    std::_Exit(1);
  }
  std::vector<std::string> lines = linesOf(captured.finish());

  ASSERT_EQ(lines.size(), std::size_t{kThreads * kLinesEach});
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines) {
    int who = -1;
    int seq = -1;
    int dotsAt = 0;
    ASSERT_EQ(
        std::sscanf(line.c_str(), "writer %d line %d %n", &who, &seq, &dotsAt),
        2)
        << line;
    ASSERT_TRUE(who >= 0 && who < kThreads) << line;
    ASSERT_EQ(seq, next[who]) << "out of order or torn: " << line;
    EXPECT_EQ(line.substr(dotsAt), std::string(seq % 97, '.')) << line;
    ++next[who];
  }
}

// A line longer than a whole block goes out on its own, after the lines
// written before it and before those written after it.
TEST(StandardOutputTest, LineLongerThanABlockKeepsItsPlace) {
  const std::string longLine(20000, 'x');
  CapturedOutput captured;
  writeLine("before");
  writeLine(longLine);
  writeLine("after");
  EXPECT_EQ(captured.finish(), "before\n" + longLine + "\nafter\n");
}

// Standard output pointed at a pipe whose reader has gone, for the life of
// the object (SIGPIPE ignored, as the programs arrange).
class ReaderGone {
 public:
  ReaderGone() {
    ::signal(SIGPIPE, SIG_IGN);
    std::fflush(stdout);
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    saved_ = ::dup(1);
    ::dup2(ends[1], 1);
    ::close(ends[1]);
    ::close(ends[0]);
  }
  ~ReaderGone() {
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  ReaderGone(const ReaderGone&) = delete;
  ReaderGone& operator=(const ReaderGone&) = delete;

 private:
  int saved_;
};

// With the reader gone, the write that hands a block to the kernel fails in
// the writing thread (and does not kill the process: SIGPIPE is ignored, as
// the programs arrange); what was refused is dropped, not offered again to
// the next reader.
TEST(StandardOutputTest, RefusedBlockFailsTheWriterAndIsDropped) {
  bool refused = false;
  {
    ReaderGone gone;
    for (int i = 0; i < 10000 && !refused; ++i) {
      try {
        writeLine("a line nobody will read");
      } catch (const std::system_error& failure) {
        refused = true;
        EXPECT_EQ(failure.code(), std::errc::broken_pipe);
      }
    }
    (void)flushOutputAtExit();  // drops what came after the refused block
  }
  EXPECT_TRUE(refused) << "no write ever failed";

  CapturedOutput captured;
  writeLine("written afresh");
  EXPECT_EQ(captured.finish(), "written afresh\n");
}

// The lines still buffered at the end are lost with the reader, and the
// flush says so, so that the run can fail.
TEST(StandardOutputTest, FlushReportsTheRefusalOfWhatWasLeft) {
  ReaderGone gone;
  writeLine("a line nobody will read");
  EXPECT_EQ(flushOutputAtExit(), EPIPE);
  EXPECT_EQ(flushOutputAtExit(), 0) << "the refused lines were kept";
}

// With nothing buffered the flush writes nothing, so even a standard output
// that is closed cannot make it fail.
TEST(StandardOutputTest, FlushWithNothingLeftWritesNothingAndCannotFail) {
  CapturedOutput captured;
  writeLine("out before the end");
  ASSERT_EQ(captured.finish(), "out before the end\n");
  std::fflush(stdout);
  int saved = ::dup(1);
  ::close(1);
  EXPECT_EQ(flushOutputAtExit(), 0);
  ::dup2(saved, 1);
  ::close(saved);
}

}  // namespace
}  // namespace platform
