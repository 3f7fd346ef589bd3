// Text from outside the program, made safe to show in a one-line message.
//
// escapeControlBytes() writes every control byte (below 0x20, and 0x7f) as
// \xHH with two lower-case hex digits and keeps every other byte as it is:
// a newline in the text cannot split the message, and a NUL cannot cut it
// short. Any thread; throws std::bad_alloc when no memory is left.
#ifndef PLATFORM_ESCAPED_TEXT_H_
#define PLATFORM_ESCAPED_TEXT_H_

#include <string>
#include <string_view>

namespace platform {

std::string escapeControlBytes(std::string_view text);

}  // namespace platform

#endif  // PLATFORM_ESCAPED_TEXT_H_
