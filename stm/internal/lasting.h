// Keeps the cores of transactional variables until the process ends.
//
// Variables are never freed: a handle may be copied anywhere and a parked
// block may be listed on a variable long after everyone else forgot it.
// Keeping every core reachable from here also tells leak checkers that they
// are meant to last.
//
// Threads: any thread. keepForever() takes all or none of the cores.
#ifndef STM_INTERNAL_LASTING_H_
#define STM_INTERNAL_LASTING_H_

#include <span>

#include "stm/internal/tvar_core.h"

namespace stm::internal {

// Takes over the cores: from now on they last until the process ends.
// Throws std::bad_alloc, having taken none, when memory runs out.
void keepForever(std::span<TVarCore* const> cores);

}  // namespace stm::internal

#endif  // STM_INTERNAL_LASTING_H_
