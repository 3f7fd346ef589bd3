/*
 * Rejects a nested block from inside TxRun's constructor, so no destructor runs to disturb the
 * outer run.
 */
#include "stm/internal/tx_run.h"

#include <stdexcept>

namespace stm::internal {

void TxRun::refuseNesting() {
  throw std::logic_error("atomically() called inside an atomic block");
}

}  // namespace stm::internal
