#include "stm/internal/tvar_core.h"

namespace stm::internal {

void TVarCore::advance() {
  afterUnlock(word_.fetch_add(std::uint64_t{1} << kVersionShift,
                              std::memory_order_acq_rel));
}

// Wakes every listed node whose expected state the word has left. Parkers
// are claimed under the mutex and unparked after it is dropped, a batch at a
// time, so no system call is made while holding it and a woken thread does
// not run straight into our lock.
void TVarCore::wakeMoved() {
  constexpr std::size_t kBatch = 16;
  for (;;) {
    platform::Parker* toWake[kBatch];
    std::size_t count = 0;
    bool more = false;
    {
      platform::MutexLock hold(mu_);
      std::uint64_t now = word_.load(std::memory_order_acquire);
      for (TxWaitNode* node = head_; node != nullptr;) {
        TxWaitNode* next = node->next;
        if ((now & node->mask) != node->expected) {
          if (count == kBatch) {
            more = true;
            break;
          }
          unlink(*node);
          if (platform::Parker* parker = node->waiter->claim())
            toWake[count++] = parker;
        }
        node = next;
      }
      if (head_ == nullptr) {
        word_.fetch_and(~kWaiters, std::memory_order_relaxed);
      }
    }
    for (std::size_t i = 0; i < count; ++i) toWake[i]->unpark();
    if (!more) return;
  }
}

bool TVarCore::enlist(TxWaitNode& node) {
  platform::MutexLock hold(mu_);
  std::uint64_t before = word_.fetch_or(kWaiters, std::memory_order_acq_rel);
  if ((before & node.mask) != node.expected) {
    if (head_ == nullptr) {
      word_.fetch_and(~kWaiters, std::memory_order_relaxed);
    }
    return false;
  }
  link(node);
  return true;
}

void TVarCore::delist(TxWaitNode& node) {
  platform::MutexLock hold(mu_);
  if (!node.listed) return;
  unlink(node);
  if (head_ == nullptr) {
    word_.fetch_and(~kWaiters, std::memory_order_relaxed);
  }
}

std::size_t TVarCore::listed() const {
  platform::MutexLock hold(mu_);
  std::size_t count = 0;
  for (TxWaitNode* node = head_; node != nullptr; node = node->next) ++count;
  return count;
}

void TVarCore::link(TxWaitNode& node) {
  node.prev = nullptr;
  node.next = head_;
  if (head_ != nullptr) head_->prev = &node;
  head_ = &node;
  node.listed = true;
}

void TVarCore::unlink(TxWaitNode& node) {
  if (node.prev != nullptr) {
    node.prev->next = node.next;
  } else {
    head_ = node.next;
  }
  if (node.next != nullptr) node.next->prev = node.prev;
  node.prev = node.next = nullptr;
  node.listed = false;
}

}  // namespace stm::internal
