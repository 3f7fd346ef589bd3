#include "tests/processor_time.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tests {
namespace {

std::string statusOf(pid_t process) {
  std::string path = "/proc/" + std::to_string(process) + "/stat";
  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)),
                   std::istreambuf_iterator<char>());
  if (text.empty()) throw std::runtime_error("cannot read " + path);
  return text;
}

}  // namespace

std::int64_t processorTicks(pid_t process) {
  std::string status = statusOf(process);
  // The second field, the command name in parentheses, may itself hold
  // blanks and parentheses; the fields after the last ')' cannot.
  std::size_t nameEnd = status.rfind(')');
  if (nameEnd == std::string::npos) {
    throw std::runtime_error("unexpected process status: " + status);
  }
  std::istringstream fields(status.substr(nameEnd + 1));
  // From the third field on: the state, then ten more before the user time
  // (field 14) and the system time (field 15).
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  std::int64_t user = 0;
  std::int64_t system = 0;
  if (!(fields >> user >> system)) {
    throw std::runtime_error("unexpected process status: " + status);
  }
  return user + system;
}

std::int64_t ticksPerSecond() { return sysconf(_SC_CLK_TCK); }

}  // namespace tests
