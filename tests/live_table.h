// LiveTable: follows the table of a running program as its lines arrive.
// It judges each line by the rules of a Transcript (see transcript.h) and
// by one rule of the test's own, and keeps where each philosopher stands
// now and since when.
//
// "Since when" is the moment the test read the line that opened what the
// philosopher does now. Over a terminal a program's lines arrive as they
// are written, so while the test keeps watching, those moments are when the
// lines were written, give or take the scheduling of both processes. Lines
// that pile up while the test is not watching are stamped when it reads
// them, late.
//
// The first broken rule is kept; from then on every watch fails with it.
//
// Blocking: watch() blocks on the run's standard output until its deadline
// (see program_run.h); the rest waits for nothing.
// Threads: one thread at a time, the one that drives the ProgramRun.
// Lifetime: it keeps no reference to a run; each watch is given the run.
#ifndef TESTS_LIVE_TABLE_H_
#define TESTS_LIVE_TABLE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program_run.h"
#include "tests/status_line.h"
#include "tests/transcript.h"

namespace tests {

// A status line and the moment the test read it.
struct Arrival {
  StatusLine status;
  Clock::time_point at;
};

class LiveTable {
 public:
  // Why `line` breaks a rule of the test's own, judged against the table as
  // it stood before the line; empty when the line keeps the rule. It sees
  // only lines that keep the Transcript's rules.
  using Rule =
      std::function<std::string(const LiveTable& before, const Arrival& line)>;
  using Done = std::function<bool(const LiveTable&)>;

  explicit LiveTable(TableRules rules, Rule rule = nullptr);

  // Reads lines of `run`'s standard output until `done` holds. Fails on the
  // first broken rule, when standard output ends, or when the deadline
  // passes first. Reads no line once `done` holds.
  testing::AssertionResult watch(ProgramRun& run, const Done& done,
                                 Clock::time_point deadline);
  // The same, except that a stretch of `stillness` without a line ends the
  // watch as well, successfully; stoodStill() then says so.
  testing::AssertionResult watch(ProgramRun& run, const Done& done,
                                 Clock::time_point deadline,
                                 Clock::duration stillness);
  // Whether the last watch ended because no line came for its stillness.
  bool stoodStill() const { return stoodStill_; }

  std::int64_t philosophers() const { return rules_.philosophers; }
  // What the philosopher's last line said that it does; nothing before its
  // first line. REQUIRES: 0 <= philosopher < philosophers().
  std::optional<Activity> activityOf(std::int64_t philosopher) const;
  // When that line arrived; the clock's epoch before its first line.
  Clock::time_point since(std::int64_t philosopher) const;
  // How many philosophers are doing `activity` now.
  std::int64_t countDoing(Activity activity) const;
  // Whether every philosopher's last line says it does `activity`; true of
  // a table of nobody.
  bool everyoneIs(Activity activity) const;

  Transcript& transcript() { return transcript_; }
  const Transcript& transcript() const { return transcript_; }

 private:
  struct Seat {
    std::optional<Activity> activity;
    Clock::time_point since;
  };

  testing::AssertionResult watchFor(ProgramRun& run, const Done& done,
                                    Clock::time_point deadline,
                                    std::optional<Clock::duration> stillness);
  testing::AssertionResult cutShort(const char* why) const;
  // Judges and records one line; false when it broke a rule.
  bool take(std::string_view line, Clock::time_point at);

  TableRules rules_;
  Rule rule_;
  Transcript transcript_;
  std::vector<Seat> seats_;
  std::string fault_;
  bool stoodStill_ = false;
};

}  // namespace tests

#endif  // TESTS_LIVE_TABLE_H_
