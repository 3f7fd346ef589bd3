// Threads that run on their own until the process ends.
//
// startDetachedThread() starts `body` in a new thread and forgets it: the
// thread is never joined and is not told when the process ends. Its stack is
// small (the bodies here need little), so tens of thousands of threads fit.
//
// A failure that escapes `body` ends that thread alone, after a report on
// standard error (see failure_report.h); the rest of the process goes on.
//
// The new thread has its Parker (parker.h) from the start, so waiting never
// needs memory in it.
//
// Threads: any thread may start one. Throws std::system_error when the
// system refuses another thread (for example when the limit of threads has
// been reached), std::bad_alloc when no memory is left to start it.
#ifndef PLATFORM_THREAD_H_
#define PLATFORM_THREAD_H_

#include <functional>

namespace platform {

void startDetachedThread(std::function<void()> body);

}  // namespace platform

#endif  // PLATFORM_THREAD_H_
