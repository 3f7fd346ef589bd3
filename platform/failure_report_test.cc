#include "platform/failure_report.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "test_support/memory_gone.h"

namespace platform {
namespace {

// Points standard error at a pipe for the life of the object. A report is
// far smaller than a pipe holds, so the pipe is read only at the end.
class CapturedError {
 public:
  CapturedError() {
    if (::pipe(pipe_) != 0) std::abort();
    saved_ = ::dup(2);
    ::dup2(pipe_[1], 2);
    ::close(pipe_[1]);
  }

  // Everything written up to now; gives standard error back.
  std::string finish() {
    ::dup2(saved_, 2);
    ::close(saved_);
    std::string all;
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(pipe_[0], chunk, sizeof chunk)) > 0) {
      all.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe_[0]);
    return all;
  }

 private:
  int pipe_[2];
  int saved_;
};

class FailureReportTest : public testing::Test {
 protected:
  FailureReportTest() { setProgramName("/some/where/diners", "fallback"); }
};

TEST_F(FailureReportTest, IsOneLineNamedAfterTheLastPartOfThePath) {
  CapturedError captured;
  reportFailure("the message");
  EXPECT_EQ(captured.finish(), "diners: the message\n");
}

TEST_F(FailureReportTest, ShowsControlBytesOfTheNameAsHex) {
  setProgramName("/odd/two\nlines\x7f", "fallback");
  CapturedError captured;
  reportFailure("the message");
  EXPECT_EQ(captured.finish(), "two\\x0alines\\x7f: the message\n");
}

TEST_F(FailureReportTest, FallsBackToItsOwnNameWithoutOne) {
  setProgramName("/ends/in/a/slash/", "fallback");
  CapturedError captured;
  reportFailure("the message");
  EXPECT_EQ(captured.finish(), "fallback: the message\n");
}

TEST_F(FailureReportTest, SystemFailureIsWordedAsSystemErrorWordsIt) {
  CapturedError captured;
  reportSystemFailure("standard output", EPIPE);
  std::system_error same(EPIPE, std::generic_category(), "standard output");
  EXPECT_EQ(captured.finish(), std::string("diners: ") + same.what() + "\n");
}

// A report is most needed when memory has run out, so it must need none:
// neither for the line, nor for describing the failure.
TEST_F(FailureReportTest, IsWholeAndPrefixedWithNoMemoryLeft) {
  if (!test_support::kMemoryCanGo) {
    GTEST_SKIP() << "memory cannot be taken away under this sanitizer";
  }
  std::exception_ptr failure =
      std::make_exception_ptr(std::runtime_error("the message"));
  CapturedError captured;
  {
    test_support::MemoryGone gone;
    reportFailure(describeFailure(failure));
    reportSystemFailure("standard output", ENOSPC);
  }
  EXPECT_EQ(captured.finish(),
            "diners: the message\n"
            "diners: standard output: No space left on device\n");
}

TEST_F(FailureReportTest, DescribesARunOutOfMemoryAsSuch) {
  EXPECT_EQ(describeFailure(std::make_exception_ptr(std::bad_alloc())),
            "out of memory");
  EXPECT_EQ(describeFailure(std::make_exception_ptr(std::length_error("big"))),
            "out of memory");
  EXPECT_EQ(describeFailure(std::make_exception_ptr(42)), "unknown failure");
}

}  // namespace
}  // namespace platform
