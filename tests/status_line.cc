/*
 * Parses a line by consuming one view from the front: prefix first, then the digits, and what is
 * left must equal a suffix in full. Each step relies on the one before having shortened the view,
 * and the first mismatch yields nullopt.
 */
#include "tests/status_line.h"

#include <charconv>

namespace tests {
namespace {

constexpr std::string_view kNamePrefix = "Philosopher #";

// Reads the index at the front of `text` and removes it from there.
std::optional<std::int64_t> takeIndex(std::string_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  // from_chars would read "07" as 7, so the leading zero is refused here; "0" passes because
  // digits is 1.
  if (digits == 0 || (digits > 1 && text[0] == '0')) return std::nullopt;
  std::int64_t index = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + digits, index);
  if (error != std::errc()) return std::nullopt;  // too large for any table
  text.remove_prefix(digits);
  return index;
}

std::optional<Activity> activityOf(std::string_view suffix,
                                   std::string_view closingSuffix) {
  if (suffix == kThinkingSuffix) return Activity::kThinking;
  if (suffix == kHungrySuffix) return Activity::kHungry;
  if (suffix == kEatingSuffix) return Activity::kEating;
  // Compared last, so a closingSuffix equal to one of the fixed suffixes never yields
  // kPuttingBack.
  if (suffix == closingSuffix) return Activity::kPuttingBack;
  return std::nullopt;
}

}  // namespace

std::optional<StatusLine> parseStatusLine(std::string_view line,
                                          std::string_view closingSuffix) {
  if (!line.starts_with(kNamePrefix)) return std::nullopt;
  line.remove_prefix(kNamePrefix.size());
  std::optional<std::int64_t> index = takeIndex(line);
  if (!index.has_value()) return std::nullopt;
  // takeIndex() has advanced line: "Philosopher #12 is hungry." is now " is hungry.".
  std::optional<Activity> activity = activityOf(line, closingSuffix);
  if (!activity.has_value()) return std::nullopt;
  return StatusLine{*index, *activity};
}

std::string_view nameOf(Activity activity) {
  switch (activity) {
    case Activity::kThinking:
      return "thinking";
    case Activity::kHungry:
      return "hungry";
    case Activity::kEating:
      return "eating";
    case Activity::kPuttingBack:
      return "putting back";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace tests
