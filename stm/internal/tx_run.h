// TxRun: one call of atomically() on the calling thread's Tx.
//
// atomically() (stm/atomically.h) makes one per call and drives the Tx
// through it: begin a run, commit it, or clean up after an abandoned one.
// Whatever way the call ends, the destructor leaves the Tx clean for the
// next block. A TxRun made while the thread is already inside a block
// throws std::logic_error: blocks do not nest. The thread's first one
// throws std::bad_alloc when there is no memory for the thread's Tx.
//
// Threads: the calling thread only; it is never shared.
#ifndef STM_INTERNAL_TX_RUN_H_
#define STM_INTERNAL_TX_RUN_H_

#include "stm/tx.h"

namespace stm {
namespace internal {

class TxRun {
 public:
  TxRun() : tx_(Tx::ofThisThread()) {
    if (tx_.inBlock_) refuseNesting();
    tx_.inBlock_ = true;
  }
  // A commit leaves the Tx clean already; knowing that here lets the
  // common return skip the clean-up call.
  ~TxRun() {
    if (!committed_) tx_.leaveBlock();
    tx_.inBlock_ = false;
  }
  TxRun(const TxRun&) = delete;
  TxRun& operator=(const TxRun&) = delete;

  Tx& begin() {
    tx_.begin();
    return tx_;
  }
  bool commit() { return committed_ = tx_.commit(); }
  bool doomed() const { return tx_.doomed(); }
  void afterAbandon() { tx_.afterAbandon(); }

 private:
  [[noreturn]] static void refuseNesting();

  Tx& tx_;
  bool committed_ = false;
};

}  // namespace internal
}  // namespace stm

#endif  // STM_INTERNAL_TX_RUN_H_
