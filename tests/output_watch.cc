/*
 * Judges a run's standard output line by line against a Transcript, either live or as leftover
 * text. Live watching stops as soon as its condition holds, so later output stays in the run, to
 * be taken and judged with the same transcript.
 */
#include "tests/output_watch.h"

namespace tests {
namespace {

testing::AssertionResult brokenRule(const Transcript& transcript) {
  return testing::AssertionFailure() << transcript.fault();
}

}  // namespace

testing::AssertionResult watchOutput(
    ProgramRun& run, Transcript& transcript,
    const std::function<bool(const Transcript&)>& done,
    Clock::time_point deadline) {
  // Tested before each read, so a condition that already holds succeeds even past the deadline.
  while (!done(transcript)) {
    std::optional<std::string> line = run.readOutputLine(deadline);
    // A last piece without a newline is not returned as a line; it stays in the run's unread
    // output.
    if (!line.has_value()) {
      return testing::AssertionFailure()
             << "standard output ended, or time ran out, after "
             << transcript.lines()
             << " lines (fewest meals of anyone: " << transcript.fewestMeals()
             << ")";
    }
    if (!transcript.add(*line)) return brokenRule(transcript);
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult watchUntilEveryoneAte(ProgramRun& run,
                                               Transcript& transcript,
                                               std::int64_t meals,
                                               Clock::time_point deadline) {
  return watchOutput(
      run, transcript,
      [meals](const Transcript& t) { return t.fewestMeals() >= meals; },
      deadline);
}

testing::AssertionResult judgeRemainingOutput(Transcript& transcript,
                                              std::string_view text) {
  while (!text.empty()) {
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      return testing::AssertionFailure()
             << "output ends in a cut-off line \"" << text << "\"";
    }
    if (!transcript.add(text.substr(0, newline))) return brokenRule(transcript);
    // Skips the newline too: "a\n" leaves nothing and passes, while "a\nb" leaves "b", which
    // fails.
    text.remove_prefix(newline + 1);
  }
  return testing::AssertionSuccess();
}

}  // namespace tests
