#include "platform/thread.h"

#include <pthread.h>

#include <memory>
#include <system_error>

#include "platform/failure_report.h"
#include "platform/parker.h"

namespace platform {
namespace {

// Enough for a philosopher's few frames and for unwinding a failure; the
// sanitizers' instrumentation needs more.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackSize = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t kStackSize = 512 * 1024;
#else
constexpr std::size_t kStackSize = 64 * 1024;
#endif
#else
constexpr std::size_t kStackSize = 64 * 1024;
#endif

// What a new thread is handed: its body, and its Parker, taken before the
// thread starts so that the thread never fails for want of one.
struct Start {
  std::function<void()> body;
  Parker* parker = nullptr;
};

void* runBody(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  Parker::adopt(start->parker);
  try {
    start->body();
  } catch (...) {
    reportFailure(describeFailure(std::current_exception()));
  }
  return nullptr;
}

class ThreadAttributes {
 public:
  ThreadAttributes() {
    pthread_attr_init(&attr_);
    pthread_attr_setdetachstate(&attr_, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr_, kStackSize);
  }
  ~ThreadAttributes() { pthread_attr_destroy(&attr_); }
  // A copy would destroy the same pthread attributes twice.
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;
  const pthread_attr_t* get() const { return &attr_; }

 private:
  pthread_attr_t attr_;
};

}  // namespace

void startDetachedThread(std::function<void()> body) {
  static const ThreadAttributes* attributes = new ThreadAttributes;
  auto owned = std::make_unique<Start>();
  owned->body = std::move(body);
  owned->parker = Parker::reserve();
  pthread_t thread;
  int error = pthread_create(&thread, attributes->get(), runBody, owned.get());
  if (error != 0) {
    Parker::giveBack(owned->parker);
    throw std::system_error(error, std::generic_category(),
                            "cannot start a thread");
  }
  owned.release();  // the new thread owns it now
}

}  // namespace platform
