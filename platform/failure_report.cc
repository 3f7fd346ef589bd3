#include "platform/failure_report.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace platform {
namespace {

std::string& name() {
  static std::string* name = new std::string;  // used until the very end
  return *name;
}

}  // namespace

void setProgramName(const char* invokedAs, std::string_view fallback) {
  std::string_view path = invokedAs == nullptr ? "" : invokedAs;
  std::size_t slash = path.rfind('/');
  std::string_view last =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  name() = last.empty() ? fallback : last;
}

void reportFailure(std::string_view message) noexcept {
  try {
    std::string line;
    line.reserve(name().size() + message.size() + 3);
    line.append(name()).append(": ").append(message).append("\n");
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      ssize_t written = ::write(2, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  } catch (const std::bad_alloc&) {
    // No memory even for the line: write the parts one by one.
    (void)!::write(2, message.data(), message.size());
    (void)!::write(2, "\n", 1);
  }
}

std::string describeFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::length_error&) {
    return "out of memory";  // asked for more than could ever be allocated
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace platform
