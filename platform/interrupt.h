// Interrupts: standard output is flushed before SIGINT ends the process.
//
// flushOutputOnInterrupt() blocks SIGINT in the calling thread, and so in
// every thread started after it, and starts one thread that waits for the
// signal. That thread flushes standard output in ordinary code (nothing runs
// inside a signal handler) and then lets SIGINT end the process, so the
// parent sees death by SIGINT.
//
// REQUIRES: called once, on the main thread, before any other thread is
// started. When SIGINT is ignored at that moment it stays ignored and
// nothing is started. Throws std::system_error when the thread cannot be
// started.
#ifndef PLATFORM_INTERRUPT_H_
#define PLATFORM_INTERRUPT_H_

namespace platform {

void flushOutputOnInterrupt();

}  // namespace platform

#endif  // PLATFORM_INTERRUPT_H_
