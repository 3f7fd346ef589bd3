// Interrupts: standard output is flushed before SIGINT ends the process.
//
// flushOutputOnInterrupt() blocks SIGINT in the calling thread, and so in
// every thread started after it, and starts one thread that waits for the
// signal. Nothing runs inside a signal handler: that thread takes the
// first SIGINT in ordinary code, gives SIGINT back its default action
// (unblocked in itself), flushes standard output as far as the reader lets
// it and then lets SIGINT end the process, so the parent sees death by
// SIGINT. A further SIGINT once the first has come ends the process at
// once, flushed or not: a flush stuck on a reader that does not read never
// keeps the process alive.
//
// REQUIRES: called once, on the main thread, before any other thread is
// started. When SIGINT is ignored at that moment it stays ignored and
// nothing is started. When the system refuses the thread (or the memory to
// start it), SIGINT keeps its default action: an interrupt then ends the
// process without the flush, and the run goes on. Never throws.
#ifndef PLATFORM_INTERRUPT_H_
#define PLATFORM_INTERRUPT_H_

namespace platform {

void flushOutputOnInterrupt() noexcept;

}  // namespace platform

#endif  // PLATFORM_INTERRUPT_H_
