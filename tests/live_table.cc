/*
 * Runs a loop that reads a line, judges it and then updates the writer's seat, until the caller's
 * condition holds or the watch is cut short. Each line passes the transcript first and the test's
 * rule second; a failure of either is stored in one fault text, which later watches return without
 * reading.
 */
#include "tests/live_table.h"

#include <algorithm>
#include <utility>

namespace tests {

// A negative count is clamped to 0 before the cast, which would otherwise turn -1 into an enormous
// vector size.
LiveTable::LiveTable(TableRules rules, Rule rule)
    : rules_(rules),
      rule_(std::move(rule)),
      transcript_(rules),
      seats_(static_cast<std::size_t>(
          std::max<std::int64_t>(rules.philosophers, 0))) {}

testing::AssertionResult LiveTable::watch(ProgramRun& run, const Done& done,
                                          Clock::time_point deadline) {
  return watchFor(run, done, deadline, std::nullopt);
}

testing::AssertionResult LiveTable::watch(ProgramRun& run, const Done& done,
                                          Clock::time_point deadline,
                                          Clock::duration stillness) {
  return watchFor(run, done, deadline, stillness);
}

testing::AssertionResult LiveTable::watchFor(
    ProgramRun& run, const Done& done, Clock::time_point deadline,
    std::optional<Clock::duration> stillness) {
  // Cleared before the fault check, so a watch that fails at once does not report an earlier
  // standstill.
  stoodStill_ = false;
  if (!fault_.empty()) return testing::AssertionFailure() << fault_;
  while (!done(*this)) {
    // The quiet limit restarts with every line but never passes the deadline: with 1 s of
    // stillness and 0.4 s left, the deadline wins and silence counts as time running out.
    Clock::time_point quietUntil =
        stillness ? std::min(deadline, after(*stillness)) : deadline;
    std::optional<std::string> line = run.readOutputLine(quietUntil);
    if (!line.has_value()) {
      // The read gives up early only when the output has ended.
      if (Clock::now() < quietUntil) return cutShort("standard output ended");
      if (quietUntil == deadline) return cutShort("time ran out");
      stoodStill_ = true;
      return testing::AssertionSuccess();
    }
    if (!take(*line, Clock::now())) {
      return testing::AssertionFailure() << fault_;
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult LiveTable::cutShort(const char* why) const {
  return testing::AssertionFailure()
         << why << " after " << transcript_.lines()
         << " lines (fewest meals of anyone: " << transcript_.fewestMeals()
         << ")";
}

bool LiveTable::take(std::string_view line, Clock::time_point at) {
  if (!transcript_.add(line)) {
    fault_ = transcript_.fault();
    return false;
  }
  // The transcript has accepted it, so it is a status line of this table.
  Arrival arrival{*parseStatusLine(line, rules_.closingSuffix), at};
  // The rule runs before the seat changes, so it can compare the line with the philosopher's
  // previous activity and its start.
  std::string why = rule_ ? rule_(*this, arrival) : std::string();
  if (!why.empty()) {
    fault_ = "line " + std::to_string(transcript_.lines()) + " \"" +
             std::string(line) + "\": " + why;
    return false;
  }
  seats_[static_cast<std::size_t>(arrival.status.philosopher)] =
      Seat{arrival.status.activity, at};
  return true;
}

std::optional<Activity> LiveTable::activityOf(std::int64_t philosopher) const {
  return seats_[static_cast<std::size_t>(philosopher)].activity;
}

Clock::time_point LiveTable::since(std::int64_t philosopher) const {
  return seats_[static_cast<std::size_t>(philosopher)].since;
}

std::int64_t LiveTable::countDoing(Activity activity) const {
  // A seat without a line holds no activity and equals none, so it is not counted.
  return std::count_if(seats_.begin(), seats_.end(), [&](const Seat& seat) {
    return seat.activity == activity;
  });
}

bool LiveTable::everyoneIs(Activity activity) const {
  return countDoing(activity) == static_cast<std::int64_t>(seats_.size());
}

}  // namespace tests
