// Processor time: how much of it a process has used so far, as the kernel
// accounts it, so that a test can tell a process that waits from one that
// spins.
//
// The count covers every thread the process has had, the ended ones too,
// in user and in kernel mode together. It grows in clock ticks, so it says
// nothing finer than a tick.
//
// Threads: reads a file of the process table and keeps no state; call it
// from any thread. It fails with std::runtime_error when the process is
// not there to be read, so a test can use it only on a child it has not
// yet reaped.
#ifndef TESTS_PROCESSOR_TIME_H_
#define TESTS_PROCESSOR_TIME_H_

#include <sys/types.h>

#include <cstdint>

namespace tests {

// The processor time that `process` has used since it started, in clock
// ticks.
std::int64_t processorTicks(pid_t process);

// How many clock ticks make one second.
std::int64_t ticksPerSecond();

}  // namespace tests

#endif  // TESTS_PROCESSOR_TIME_H_
