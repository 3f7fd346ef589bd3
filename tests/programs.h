// The three programs under test, as the end-to-end tests start and judge
// them: where each was built, the name it gives itself in messages, and
// the closing line it writes after a meal.
//
// Threads: constant data; any thread.
#ifndef TESTS_PROGRAMS_H_
#define TESTS_PROGRAMS_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tests {

struct Program {
  std::string_view name;  // as it calls itself in messages
  std::string path;       // the built executable
  std::string_view closingSuffix;
  // Whether its table can come to stand still, every philosopher holding
  // one fork: the unguarded program's, by design.
  bool canStandStill;

  friend void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
  }
};

const Program& syncProgram();
const Program& plainProgram();
const Program& txProgram();

// All three, for the cases that every program must pass alike.
const std::vector<Program>& allPrograms();

// The program's name as a test name may carry it, without the dash.
std::string testNameOf(const Program& program);

}  // namespace tests

#endif  // TESTS_PROGRAMS_H_
