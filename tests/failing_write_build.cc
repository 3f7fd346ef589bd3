/*
 * Finds a program's failing-write build by the program's path and starts it with the chosen text
 * in its environment. The text travels in a variable that a scoped object sets just before the
 * spawn and removes just after.
 */
#include "tests/failing_write_build.h"

#include <stdlib.h>

#include <stdexcept>

namespace tests {
namespace {

// Read by the failing device when the program first writes.
constexpr char kFailingLineVariable[] = "PHILOSOPHERS_FAILING_LINE";

// Sets the variable for the life of the object: the child inherits it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    ::setenv(name_, value.c_str(), /*overwrite=*/1);
  }
  ~ScopedVariable() { ::unsetenv(name_); }
  // A copy would unset the variable when it died, while the original still needed it set.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

}  // namespace

const std::string& failingWriteBuildOf(const Program& program) {
  static const std::string sync = PHILOSOPHERS_SYNC_FAILING_WRITE_PATH;
  static const std::string plain = PHILOSOPHERS_PLAIN_FAILING_WRITE_PATH;
  static const std::string tx = PHILOSOPHERS_TX_FAILING_WRITE_PATH;
  if (program.path == syncProgram().path) return sync;
  if (program.path == plainProgram().path) return plain;
  if (program.path == txProgram().path) return tx;
  throw std::invalid_argument("no failing-write build of " + program.path);
}

ProgramRun startFailingOn(const Program& program, std::string_view failingText,
                          std::vector<std::string> arguments,
                          ProgramRun::Output output) {
  // Must outlive the return expression: ProgramRun's constructor spawns the child with this
  // process's environment, and the variable is removed only after that.
  ScopedVariable failing(kFailingLineVariable, std::string(failingText));
  return ProgramRun({failingWriteBuildOf(program), std::move(arguments), output,
                     std::string(program.name)});
}

}  // namespace tests
