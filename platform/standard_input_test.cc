/*
 * Checks readLine() against a real pipe placed on descriptor 0. Tests feed the pipe, read a line,
 * then look at what is left or at the exception thrown. The descriptor and the closed-at-start
 * flag belong to the whole process, so the fixture sets both before a test and again after it.
 */
#include "platform/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Puts the read end of a pipe in place of standard input for one test and
// restores the real one afterwards.
class InputFromPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ::dup(0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::dup2(ends[0], 0);
    ::close(ends[0]);
    writer_ = ends[1];
    noteWhetherInputIsOpen();
  }
  void TearDown() override {
    closeWriter();
    ::dup2(saved_, 0);
    ::close(saved_);
    noteWhetherInputIsOpen();
  }
  void send(const std::string& text) {
    ASSERT_EQ(::write(writer_, text.data(), text.size()),
              static_cast<ssize_t>(text.size()));
  }
  void closeWriter() {
    // The -1 mark lets a test, rest() and TearDown() all call this without closing a descriptor
    // twice.
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }
  std::string rest() {
    // While a write end stays open, the loop below would block on the empty pipe instead of seeing
    // end of input.
    closeWriter();
    std::string all;
    char chunk[256];
    ssize_t got;
    while ((got = ::read(0, chunk, sizeof chunk)) > 0) all.append(chunk, got);
    return all;
  }

 private:
  int saved_ = -1;
  int writer_ = -1;
};

TEST_F(InputFromPipe, ReadsOneLineAndLeavesWhatFollowsIt) {
  send("first line\nsecond\n");
  readLine();
  EXPECT_EQ(rest(), "second\n");
}

TEST_F(InputFromPipe, EmptyLineCounts) {
  send("\nafter");
  readLine();
  EXPECT_EQ(rest(), "after");
}

TEST_F(InputFromPipe, LastLineCutOffByEndOfInputCountsThenEndIsAFailure) {
  send("no newline");
  closeWriter();
  readLine();
  EXPECT_THROW(readLine(), EndOfInput);
}

TEST_F(InputFromPipe, EndOfInputBeforeAnyCharacterNamesStandardInput) {
  closeWriter();
  try {
    readLine();
    FAIL() << "end of input was taken for a line";
  } catch (const EndOfInput& e) {
    EXPECT_STREQ(e.what(), "standard input: end of input reached");
  }
}

TEST_F(InputFromPipe, LineLongerThanAnyBufferIsReadWhole) {
  std::string longLine(1 << 20, 'x');
  // This is more than a pipe holds by default, so the write blocks until readLine() drains it; on
  // one thread the test would hang.
  std::thread writer([&] { send(longLine + "\ntail"); });
  readLine();
  writer.join();
  EXPECT_EQ(rest(), "tail");
}

// When standard input was closed before the start, whatever file later
// gets descriptor 0 is not standard input.
TEST_F(InputFromPipe, InputClosedAtStartIsAFailureEvenIfTheDescriptorIsReused) {
  ::close(0);
  noteWhetherInputIsOpen();
  // pipe() takes the lowest free numbers, so its read end becomes 0. A line is waiting there, so
  // only the recorded flag can make readLine() fail.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(ends[0], 0) << "the lowest descriptor should be reused";
  ASSERT_EQ(::write(ends[1], "x\n", 2), 2);
  try {
    readLine();
    FAIL() << "read from a descriptor that is not standard input";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EBADF);
    EXPECT_NE(std::string(e.what()).find("standard input"), std::string::npos);
  }
  ::close(ends[1]);
}

}  // namespace
}  // namespace platform
