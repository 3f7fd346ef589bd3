/*
 * Builds each program's description on first call, as a function-local static, so namespace-scope
 * constants elsewhere can bind to it before main whatever the initialization order.
 */
#include "tests/programs.h"

#include "tests/status_line.h"

namespace tests {

const Program& syncProgram() {
  static const Program program{"philosophers-sync", PHILOSOPHERS_SYNC_PATH,
                               kFinishedEatingSuffix, false};
  return program;
}

const Program& plainProgram() {
  static const Program program{"philosophers-plain", PHILOSOPHERS_PLAIN_PATH,
                               kFinishedEatingSuffix, true};
  return program;
}

const Program& txProgram() {
  static const Program program{"philosophers-tx", PHILOSOPHERS_TX_PATH,
                               kDoneEatingSuffix, false};
  return program;
}

const std::vector<Program>& allPrograms() {
  // The list holds copies: compare its entries by name, not by address.
  static const std::vector<Program> programs{syncProgram(), plainProgram(),
                                             txProgram()};
  return programs;
}

std::string testNameOf(const Program& program) {
  std::string name;
  for (char c : program.name) {
    // GoogleTest allows no dash in a parameterized test's name; "philosophers-tx" becomes
    // "philosopherstx".
    if (c != '-') name += c;
  }
  return name;
}

}  // namespace tests
