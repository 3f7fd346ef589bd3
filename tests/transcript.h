// Transcript: judges, line by line, whether the standard output of one run
// could have come from a correct table of n dining philosophers.
//
// The rules, each checked as the line that could break it comes in:
//   - every line is a status line (see status_line.h) of a philosopher of
//     the table, 0 up to n - 1; a table of no philosopher writes nothing;
//   - each philosopher's lines go thinking, hungry, eating, putting back,
//     thinking, and so on, starting with thinking, with none left out or
//     repeated;
//   - a philosopher writes its eating line only while neither neighbour,
//     (i - 1) mod n and (i + 1) mod n, is between its own eating line and
//     its next closing line, since each of them holds a fork it needs; so at
//     most n / 2 philosophers are eating at any one time;
//   - a lone philosopher never eats: its left and right fork are one fork.
//   - a philosopher said to end after a line writes no line after it, and
//     from that line on holds no fork (see endsAfterFirst()).
// Lines are judged in the order they were written, which is the order in
// which a program that writes whole lines one at a time puts them out.
//
// The first broken rule is kept, with the line that broke it; from then on
// the transcript judges nothing more. Meanwhile it counts, for progress
// checks, each philosopher's lines and meals.
//
// Threads: not synchronised; one thread at a time.
#ifndef TESTS_TRANSCRIPT_H_
#define TESTS_TRANSCRIPT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/status_line.h"

namespace tests {

struct TableRules {
  std::int64_t philosophers;  // n; 0 or less means nobody sits at the table
  std::string_view closingSuffix;
};

class Transcript {
 public:
  explicit Transcript(TableRules rules);

  // Judges the next line, given without its newline. False when this line,
  // or an earlier one, broke a rule.
  bool add(std::string_view line);

  // Says that the write of `philosopher`'s line after its first `last` line
  // is to fail and end its thread, which puts back any fork it holds: from
  // its `last` line on it neither holds a fork nor writes again. For a
  // test that makes that line fail on purpose.
  void endsAfterFirst(std::int64_t philosopher, Activity last);

  bool clean() const { return fault_.empty(); }
  // What the first broken rule was, and on which line; empty while clean.
  const std::string& fault() const { return fault_; }

  std::int64_t lines() const { return lines_; }
  // The fewest lines, and the fewest eating lines, of any one philosopher;
  // 0 for a table of nobody.
  std::int64_t fewestLines() const;
  std::int64_t fewestMeals() const;

 private:
  struct Seat {
    std::optional<Activity> last;  // nothing before its first line
    std::optional<Activity> endsAfter;
    bool ended = false;  // its ending line is in
    std::int64_t lines = 0;
    std::int64_t meals = 0;
  };

  // Why `line` breaks a rule; empty when it keeps them all.
  std::string judge(const StatusLine& line) const;
  std::string judgeMeal(std::int64_t philosopher) const;
  bool isEating(std::int64_t philosopher) const;
  void record(const StatusLine& line);

  TableRules rules_;
  std::vector<Seat> seats_;
  std::int64_t lines_ = 0;
  std::string fault_;
};

}  // namespace tests

#endif  // TESTS_TRANSCRIPT_H_
