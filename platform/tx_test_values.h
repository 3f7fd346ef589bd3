// Test support for the transactional layer: the committed value of a
// variable, read in a block of its own.
#ifndef PLATFORM_TX_TEST_VALUES_H_
#define PLATFORM_TX_TEST_VALUES_H_

#include "platform/atomically.h"

namespace platform::testing {

template <TxValue T>
T valueOf(TVar<T> var) {
  return atomically([&](Tx& tx) { return tx.read(var); });
}

}  // namespace platform::testing

#endif  // PLATFORM_TX_TEST_VALUES_H_
