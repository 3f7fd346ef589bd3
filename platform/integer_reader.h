// readInteger: turns a number typed by a person (a command-line argument)
// into a 64-bit integer, or says it cannot.
//
// Any thread may call it at any time; it keeps no state, never blocks and
// touches no locale, so "1,000" or a localized digit never sneaks through.
//
// What is accepted, and nothing else:
//   * decimal digits: "17". Leading zeros are still decimal: "017" is 17,
//     "08" is 8.
//   * hexadecimal digits of either case after "0x" or "0X": "0x1F", "0X1f".
//   * octal digits after "0o" or "0O": "0o17" is 15.
//   * a minus sign before the digits or their prefix, with only white space
//     between: "-3", "- 3", "-0x10".
//   * any number of balanced pairs of parentheses around the number and its
//     minus sign: "(3)", "((3))", "(-3)", "( - 3 )".
//   * white space before and after the number, the minus sign and each
//     parenthesis: "  3  ", " ( ( 3 ) ) ". White space is the ASCII set
//     space, \t, \n, \v, \f and \r; nothing else counts, not even a
//     non-breaking space.
//
// What is rejected (readInteger throws NumberFormatError):
//   * a plus sign: "+3".
//   * a second minus sign, or a minus sign in front of a parenthesis:
//     "--3", "-(3)", "(-(-3))".
//   * fractions and exponents: "2.5", "5e0".
//   * any other prefix, or a prefix with no digits after it: "0b101", "0x".
//   * digits that do not belong to the base, or letters after the digits:
//     "0o8", "0x1g", "3abc".
//   * an empty text, white space only, "()", unbalanced parentheses, any
//     other character, and an embedded NUL.
//
// The value is read in full, however many digits it has, and then wrapped
// to signed 64 bits modulo 2^64, the way an unsigned counter overflows:
// "18446744073709551621" (2^64 + 5) is 5, "9223372036854775808" (2^63) and
// "-9223372036854775808" are both INT64_MIN, and "18446744073709551615"
// is -1. Callers that care about range check the result themselves.
#ifndef PLATFORM_INTEGER_READER_H_
#define PLATFORM_INTEGER_READER_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Thrown when a text is not an integer. what() quotes the text, for
// example:  cannot read "2.5" as a number
// Control characters in the quoted text are written as \xHH, so the
// message stays on one line and an embedded NUL does not cut it short.
class NumberFormatError : public std::runtime_error {
 public:
  explicit NumberFormatError(std::string_view text);

  // The text exactly as it was given, NULs and all.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The integer written in `text`, wrapped to 64 bits as described above.
// Throws NumberFormatError if `text` is not one.
std::int64_t readInteger(std::string_view text);

}  // namespace platform

#endif  // PLATFORM_INTEGER_READER_H_
