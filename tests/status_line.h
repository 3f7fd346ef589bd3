// Status lines: the one kind of line a dining-philosophers program writes
// to standard output, "Philosopher #<index><suffix>", read back into what
// it says.
//
// A line is accepted exactly as the programs write it: the text
// "Philosopher #", the index in decimal with no sign and no leading zero
// (the index 0 is the digit 0 alone), then one of the four suffixes with
// its leading blank and nothing after it. The closing suffix differs from
// program to program and is the caller's to give; everything else is
// rejected, so is a line that only starts like a status line.
//
// Threads: pure functions; call them from any thread.
#ifndef TESTS_STATUS_LINE_H_
#define TESTS_STATUS_LINE_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace tests {

// What a status line says a philosopher has begun to do. The closing line
// opens kPuttingBack: it is written after the meal and before the forks go
// back.
enum class Activity { kThinking, kHungry, kEating, kPuttingBack };

inline constexpr std::string_view kThinkingSuffix = " is thinking.";
inline constexpr std::string_view kHungrySuffix = " is hungry.";
inline constexpr std::string_view kEatingSuffix = " is eating.";
// The closing suffixes of the programs that take their forks one at a time,
// and of the one that takes both in one transaction.
inline constexpr std::string_view kFinishedEatingSuffix =
    " finished eating, goes back to thinking.";
inline constexpr std::string_view kDoneEatingSuffix =
    " is done eating. Going back to thinking.";

struct StatusLine {
  std::int64_t philosopher;
  Activity activity;
};

// What `line` (without its newline) says, or nothing when it is not a
// status line of a program whose closing suffix is `closingSuffix`.
std::optional<StatusLine> parseStatusLine(std::string_view line,
                                          std::string_view closingSuffix);

// "thinking", "hungry", "eating" or "putting back": for messages.
std::string_view nameOf(Activity activity);

}  // namespace tests

#endif  // TESTS_STATUS_LINE_H_
