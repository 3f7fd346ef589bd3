// Cell: a blocking cell with one slot that holds a token or nothing.
//
// A cell starts empty. put() puts the token in, waiting while the cell is
// full; take() takes it out, waiting while the cell is empty. The token
// carries no value and the cell does not record who put it there.
//
// Blocking: a waiting thread sleeps in the kernel until it is served; no
// spinning, no time-out.
//
// Fairness: waiters are served first-come, first-served. When the slot
// frees up it is handed straight to the longest waiting put() (and a token
// straight to the longest waiting take()), so a thread that arrives later
// can never overtake one that is already waiting.
//
// Memory ordering: everything a thread did before a put() is visible to the
// thread whose take() removes that token, and likewise from take() to the
// put() it lets in.
//
// Threads and lifetime: any number of threads may use one cell at once. A
// cell must outlive every thread that may still call it; it cannot be
// copied or moved.
#ifndef PLATFORM_CELL_H_
#define PLATFORM_CELL_H_

#include <cstddef>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"
#include "platform/wait_queue.h"

namespace platform {

class Cell {
 public:
  Cell() = default;
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;

  // Puts the token in; waits while the cell is full.
  void put() EXCLUDES(mu_);

  // Takes the token out; waits while the cell is empty.
  void take() EXCLUDES(mu_);

  // For tests only: how many threads wait in put() or take() right now. A
  // snapshot, for tests that must know a thread has started waiting.
  std::size_t TEST_waiting() EXCLUDES(mu_);

 private:
  void change(bool fill) EXCLUDES(mu_);

  Mutex mu_;
  bool full_ GUARDED_BY(mu_) = false;
  // Never both non-empty: putters wait only while full, takers only while
  // empty.
  WaitQueue putters_ GUARDED_BY(mu_);
  WaitQueue takers_ GUARDED_BY(mu_);
};

}  // namespace platform

#endif  // PLATFORM_CELL_H_
