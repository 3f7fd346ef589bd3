#include "platform/failure_report.h"

#include <poll.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/escaped_text.h"

namespace platform {
namespace {

constexpr int kStandardError = 2;

// Set before other threads exist; points at keptName() or at the caller's
// fallback.
std::string_view programName;

// The copy of the name taken from argv[0]: never freed, since reports may
// be written until the very end.
std::string& keptName() {
  static std::string* kept = new std::string;
  return *kept;
}

iovec piece(std::string_view text) {
  return {const_cast<char*>(text.data()), text.size()};
}

// Drops the first `written` bytes of pieces[0, count).
void skip(iovec*& pieces, int& count, std::size_t written) {
  while (count > 0 && written >= pieces->iov_len) {
    written -= pieces->iov_len;
    ++pieces;
    --count;
  }
  if (count == 0) return;
  pieces->iov_base = static_cast<char*>(pieces->iov_base) + written;
  pieces->iov_len -= written;
}

// One writev(2) for the whole line, unless the kernel takes only part of
// it. Waits (not spins) while a non-blocking standard error is full, as
// standard output does, rather than drop the report.
void writeToStandardError(iovec* pieces, int count) {
  while (count > 0) {
    ssize_t written = ::writev(kStandardError, pieces, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd writable{kStandardError, POLLOUT, 0};
      ::poll(&writable, 1, -1);
      continue;
    }
    if (written <= 0) return;
    skip(pieces, count, static_cast<std::size_t>(written));
  }
}

}  // namespace

void setProgramName(const char* invokedAs, std::string_view fallback) noexcept {
  std::string_view path = invokedAs == nullptr ? "" : invokedAs;
  std::size_t slash = path.rfind('/');
  std::string_view last =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  programName = fallback;
  if (last.empty()) return;
  try {
    keptName() = escapeControlBytes(last);
    programName = keptName();
  } catch (const std::bad_alloc&) {
    // The program's own name says just as well who is reporting.
  }
}

void reportFailure(std::string_view message) noexcept {
  iovec line[] = {piece(programName), piece(": "), piece(message), piece("\n")};
  writeToStandardError(line, 4);
}

void reportSystemFailure(std::string_view what, int error) noexcept {
  char buffer[256];
  std::string_view reason = ::strerror_r(error, buffer, sizeof buffer);
  iovec line[] = {piece(programName), piece(": "),   piece(what),
                  piece(": "),        piece(reason), piece("\n")};
  writeToStandardError(line, 6);
}

std::string_view describeFailure(const std::exception_ptr& failure) noexcept {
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
