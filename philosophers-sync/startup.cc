/*
 * Links the command line to run(); the count passes through without a range check, so -3 arrives
 * there as -3.
 */
#include "philosophers-sync/startup.h"

#include "platform/integer_reader.h"
#include "platform/process.h"

namespace Philosophers {

void main() { run(philosopherCount(platform::arguments())); }

std::int64_t philosopherCount(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return 5;
  return platform::readInteger(arguments.front());
}

}  // namespace Philosophers
