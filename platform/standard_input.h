// Standard input, read one line at a time.
//
// readLine() reads up to and including the next newline, byte by byte, so
// nothing after that newline is taken from the descriptor: whatever follows
// stays for whoever reads next. The line's content is not kept; a line of
// any length costs no memory. A last line that end of input cuts off
// without a newline still counts as a line.
//
// Blocking: waits in the kernel for input. Threads: the main thread only.
//
// Failures: end of input before the first character throws EndOfInput; a
// read the kernel refuses (for example a standard input that was closed
// before the program started) throws std::system_error. Both name standard
// input in their message.
#ifndef PLATFORM_STANDARD_INPUT_H_
#define PLATFORM_STANDARD_INPUT_H_

#include <stdexcept>

namespace platform {

class EndOfInput : public std::runtime_error {
 public:
  EndOfInput() : std::runtime_error("standard input: end of input reached") {}
};

// Reads and discards one line.
void readLine();

// Records whether standard input is open. REQUIRES: called at start-up,
// before anything could open a file and be given descriptor 0; after that a
// closed standard input stays a failure even if the descriptor is reused.
void noteWhetherInputIsOpen();

}  // namespace platform

#endif  // PLATFORM_STANDARD_INPUT_H_
