// Each thread's Tx: made at the thread's first block, freed when the thread
// ends.
//
// The Tx is reached through a plain thread_local pointer, and freed by the
// destructor of a pthread key made once for the process, not by a
// thread_local object's destructor: for one of those, the C library
// registers the destructor at the thread's first use with an allocation of
// its own, and ends the whole process when that allocation fails. Making
// the Tx can fail only as an ordinary std::bad_alloc, and setting one of
// the process's first keys allocates nothing.
#include <pthread.h>

#include <new>
#include <system_error>

#include "stm/tx.h"

namespace stm {
namespace {

// Never deleted: threads may end, and free their Tx, until the process
// does.
pthread_key_t txKey(void (*freeTx)(void*)) {
  static const pthread_key_t key = [freeTx] {
    pthread_key_t made;
    int error = pthread_key_create(&made, freeTx);
    if (error != 0) {
      throw std::system_error(error, std::generic_category(),
                              "cannot make the key of the threads' blocks");
    }
    return made;
  }();
  return key;
}

}  // namespace

Tx& Tx::startForThisThread() {
  pthread_key_t key = txKey(&Tx::endForThisThread);
  Tx* tx = new Tx;
  // Fails only for want of memory, and not for the process's first keys.
  if (pthread_setspecific(key, tx) != 0) {
    delete tx;
    throw std::bad_alloc();
  }
  ofThread_ = tx;
  return *tx;
}

// Runs on the ending thread, after its thread_local objects are gone. A
// block run after this (by another key's destructor) makes a new Tx, which
// the C library frees in a later round.
void Tx::endForThisThread(void* tx) {
  ofThread_ = nullptr;
  delete static_cast<Tx*>(tx);
}

}  // namespace stm
