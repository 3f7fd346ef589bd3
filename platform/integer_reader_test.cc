/*
 * Checks readInteger() against a table that pairs each text with its value or with a rejection,
 * then checks what the thrown error carries. One loop runs the whole table, so a new form needs
 * only a new row. The wording tests go through errorMessage(), which turns the exception into a
 * string and compares its stored text on the way.
 */
#include "platform/integer_reader.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::string_view_literals;

// The ends of the range, where wrapping shows: one past kMax reads as kMin, and one below kMin as
// kMax.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A plain literal converts to a view that stops at its first NUL, so rows with an embedded NUL
// need the sv suffix, which keeps the full length.
struct Case {
  std::string_view text;
  std::optional<std::int64_t> value;  // nothing: the text must be rejected
};

constexpr std::nullopt_t kError = std::nullopt;

// Wrapping keeps the low 64 bits: of the 31 hex digits in "0x123456789abcdef0123456789abcdef" the
// last 16 remain, and "-9223372036854775809" is 2^64 - (2^63 + 1) = 2^63 - 1, which is kMax. In
// the non-breaking space row the 3 is spelled \x33 because a hex escape would swallow a plain 3 as
// another digit.
const Case kCases[] = {
    // Decimal; leading zeros do not make a number octal.
    {"0", 0},
    {"7", 7},
    {"1234567890", 1234567890},
    {"017", 17},
    {"08", 8},
    {"00", 0},
    {"000000000000000000000000000042", 42},
    // Hexadecimal and octal prefixes, either case, every digit.
    {"0x1F", 31},
    {"0X1f", 31},
    {"0x0123456789", 0x0123456789},
    {"0xabcdef", 0xabcdef},
    {"0XABCDEF", 0xabcdef},
    {"0x0", 0},
    {"0o17", 15},
    {"0O17", 15},
    {"0o01234567", 01234567},
    {"0o0", 0},
    // Minus sign.
    {"-3", -3},
    {"-0", 0},
    {"- 3", -3},
    {"-\t\n3", -3},
    {"-0x10", -16},
    {"- 0o10", -8},
    // Parentheses and white space.
    {"(3)", 3},
    {"((3))", 3},
    {"(-3)", -3},
    {"( - 3 )", -3},
    {"((-0x1F))", -31},
    {"  3  ", 3},
    {" ( ( 3 ) ) ", 3},
    {"\t\n\v\f\r3\t\n\v\f\r", 3},
    {"(\n-\n3\n)", -3},
    {"((((((((((((1))))))))))))", 1},
    // Wrapping modulo 2^64.
    {"9223372036854775807", kMax},
    {"9223372036854775808", kMin},
    {"-9223372036854775808", kMin},
    {"-9223372036854775809", kMax},
    {"18446744073709551615", -1},
    {"18446744073709551616", 0},
    {"18446744073709551621", 5},
    {"-18446744073709551615", 1},
    {"340282366920938463463374607431768211457", 1},  // 2^128 + 1
    {"0xFFFFFFFFFFFFFFFF", -1},
    {"0x8000000000000000", kMin},
    {"0x10000000000000000", 0},
    {"0x123456789abcdef0123456789abcdef", 0x0123456789abcdef},
    {"0o1777777777777777777777", -1},
    {"0o2000000000000000000000", 0},
    // Signs.
    {"+3", kError},
    {"+ 3", kError},
    {"(+3)", kError},
    {"--3", kError},
    {"- -3", kError},
    {"-", kError},
    {"- ", kError},
    {"3-", kError},
    {"3-4", kError},
    {"-(3)", kError},
    {"- (3)", kError},
    {"(-(-3))", kError},
    {"(-(3))", kError},
    // Fractions, exponents, separators, words.
    {"2.5", kError},
    {"3.", kError},
    {".5", kError},
    {"5e0", kError},
    {"5E0", kError},
    {"1,000", kError},
    {"1_000", kError},
    {"3 4", kError},
    {"3abc", kError},
    {"abc", kError},
    {"inf", kError},
    {"nan", kError},
    // Prefixes.
    {"0b101", kError},
    {"0x", kError},
    {"0X", kError},
    {"0o", kError},
    {"-0x", kError},
    {"(0x)", kError},
    {"0x 1", kError},
    {"0 x1", kError},
    {"x1F", kError},
    {"00x1", kError},
    {"0xx1", kError},
    {"0x-1", kError},
    {"0xg", kError},
    {"0x1g", kError},
    {"0o8", kError},
    {"0o78", kError},
    {"0o1a", kError},
    {"1a", kError},
    // Parentheses.
    {"()", kError},
    {"( )", kError},
    {"(-)", kError},
    {"(", kError},
    {")", kError},
    {"(3", kError},
    {"3)", kError},
    {"((3)", kError},
    {"(3))", kError},
    {")3(", kError},
    {"(3)(4)", kError},
    {"(3)4", kError},
    // Empty, white space that is not ASCII, NUL.
    {"", kError},
    {" ", kError},
    {"\t\n\v\f\r", kError},
    {"\xc2\xa0\x33", kError},  // non-breaking space, then "3"
    {"\xd9\xa3", kError},      // ARABIC-INDIC DIGIT THREE
    {"3\0"sv, kError},
    {"\0003"sv, kError},  // NUL, then "3"
    {"3 \0"sv, kError},
    {"(3)\0"sv, kError},
};

TEST(ReadIntegerTest, AcceptsExactlyTheDocumentedForms) {
  for (const Case& c : kCases) {
    // Names the row in a failure, since all rows share the same two checks.
    SCOPED_TRACE(testing::Message()
                 << "text: \"" << std::string(c.text) << '"');
    // Tests whether a value is present, not whether it is nonzero: the row {"0", 0} goes to the
    // equality check.
    if (c.value) {
      EXPECT_EQ(readInteger(c.text), *c.value);
    } else {
      EXPECT_THROW(readInteger(c.text), NumberFormatError);
    }
  }
}

std::string errorMessage(std::string_view text) {
  try {
    readInteger(text);
  } catch (const NumberFormatError& error) {
    // Compares by length, so text cut at a NUL would fail here.
    EXPECT_EQ(error.text(), text);
    // Copies what() into the returned string while the exception is still alive; the copy ends at
    // the first NUL.
    return error.what();
  }
  // Reached only when readInteger() accepted the text; the failure is recorded and the test
  // carries on with an empty message.
  ADD_FAILURE() << "no error for \"" << std::string(text) << '"';
  return "";
}

TEST(ReadIntegerTest, ErrorQuotesTheText) {
  EXPECT_EQ(errorMessage("2.5"), R"(cannot read "2.5" as a number)");
  EXPECT_EQ(errorMessage(""), R"(cannot read "" as a number)");
  EXPECT_EQ(errorMessage(" ( -(3) ) "),
            R"(cannot read " ( -(3) ) " as a number)");
}

TEST(ReadIntegerTest, ErrorWritesControlCharactersAsHex) {
  // A raw NUL would end what() early, and a raw newline would split the
  // message across lines.
  EXPECT_EQ(errorMessage("3\0x"sv), R"(cannot read "3\x00x" as a number)");
  // In the raw string \x0a is four visible characters, whereas in the input \n is one byte.
  EXPECT_EQ(errorMessage("1\n2\x7f"),
            R"(cannot read "1\x0a2\x7f" as a number)");
}

}  // namespace
}  // namespace platform
