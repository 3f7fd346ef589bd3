#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <vector>

#include "platform/failure_report.h"
#include "platform/interrupt.h"
#include "platform/standard_input.h"
#include "platform/standard_output.h"

namespace platform {
namespace {

std::vector<std::string_view>& argumentList() {
  static auto* list = new std::vector<std::string_view>;
  return *list;
}

[[noreturn]] void endWithFailure(const std::exception_ptr& failure) {
  flushOutputAtExit();
  reportFailure(describeFailure(failure));
  ::_exit(1);
}

}  // namespace

std::span<const std::string_view> arguments() { return argumentList(); }

void runProcess(int argc, char** argv, std::string_view ownName,
                void (*body)()) {
  noteWhetherInputIsOpen();
  setProgramName(argc > 0 ? argv[0] : nullptr, ownName);
  try {
    for (int i = 1; i < argc; ++i) argumentList().emplace_back(argv[i]);
    ::signal(SIGPIPE, SIG_IGN);
    flushOutputOnInterrupt();
    body();
  } catch (...) {
    endWithFailure(std::current_exception());
  }
  flushOutputAtExit();
  ::_exit(0);
}

}  // namespace platform
