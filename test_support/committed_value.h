// Test support for the transactional layer: the committed value of a
// variable, read in a block of its own.
#ifndef TEST_SUPPORT_COMMITTED_VALUE_H_
#define TEST_SUPPORT_COMMITTED_VALUE_H_

#include "stm/atomically.h"

namespace test_support {

template <stm::TxValue T>
T valueOf(stm::TVar<T> var) {
  return stm::atomically([&](stm::Tx& tx) { return tx.read(var); });
}

}  // namespace test_support

#endif  // TEST_SUPPORT_COMMITTED_VALUE_H_
