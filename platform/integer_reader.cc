#include "platform/integer_reader.h"

#include <cstddef>
#include <optional>

#include "platform/escaped_text.h"

namespace platform {
namespace {

std::string quoted(std::string_view text) {
  return '"' + escapeControlBytes(text) + '"';
}

std::string message(std::string_view text) {
  return "cannot read " + quoted(text) + " as a number";
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// The value of `c` as a digit in `base`, or nothing if it is not one.
std::optional<unsigned> digitValue(char c, unsigned base) {
  unsigned value;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a') + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A') + 10;
  } else {
    return std::nullopt;
  }
  if (value >= base) return std::nullopt;
  return value;
}

// Walks the text from left to right; every read either consumes what it
// looked for or leaves the position where it was.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }

  void skipSpace() {
    while (!atEnd() && isSpace(text_[pos_])) ++pos_;
  }

  bool consume(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Consumes a two-character prefix "0" followed by `lower` or `upper`.
  bool consumePrefix(char lower, char upper) {
    if (text_.size() - pos_ < 2 || text_[pos_] != '0') return false;
    char letter = text_[pos_ + 1];
    if (letter != lower && letter != upper) return false;
    pos_ += 2;
    return true;
  }

  // Consumes one or more digits of `base`. Unsigned arithmetic wraps
  // modulo 2^64, which is exactly the wrapping readInteger promises.
  std::optional<std::uint64_t> digits(unsigned base) {
    std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!atEnd()) {
      std::optional<unsigned> digit = digitValue(text_[pos_], base);
      if (!digit) break;
      value = value * base + *digit;
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<std::uint64_t> magnitude(Scanner& scanner) {
  if (scanner.consumePrefix('x', 'X')) return scanner.digits(16);
  if (scanner.consumePrefix('o', 'O')) return scanner.digits(8);
  return scanner.digits(10);
}

// The number with its minus sign, or nothing: a minus sign may only be
// followed by white space and the digits, never by a parenthesis.
std::optional<std::uint64_t> signedMagnitude(Scanner& scanner) {
  bool negative = scanner.consume('-');
  scanner.skipSpace();
  std::optional<std::uint64_t> value = magnitude(scanner);
  if (value && negative) *value = 0 - *value;
  return value;
}

std::optional<std::uint64_t> parse(std::string_view text) {
  Scanner scanner(text);
  scanner.skipSpace();
  std::size_t open = 0;
  while (scanner.consume('(')) {
    ++open;
    scanner.skipSpace();
  }
  std::optional<std::uint64_t> value = signedMagnitude(scanner);
  if (!value) return std::nullopt;
  scanner.skipSpace();
  while (open > 0 && scanner.consume(')')) {
    --open;
    scanner.skipSpace();
  }
  if (open != 0 || !scanner.atEnd()) return std::nullopt;
  return value;
}

}  // namespace

NumberFormatError::NumberFormatError(std::string_view text)
    : std::runtime_error(message(text)), text_(text) {}

std::int64_t readInteger(std::string_view text) {
  std::optional<std::uint64_t> value = parse(text);
  if (!value) throw NumberFormatError(text);
  // Since C++20 this conversion is defined to wrap modulo 2^64.
  return static_cast<std::int64_t>(*value);
}

}  // namespace platform
