// NeverDestroyed<T>: a T built in static storage and never destroyed.
//
// For the process-wide objects that threads may still use while the process
// ends, and whose making must not allocate, because the way out may find
// memory gone. Declare one as a function-local static: the first call
// builds the T, once however many threads call at the same time; nothing is
// allocated and nothing is registered to run at exit.
#ifndef PLATFORM_NEVER_DESTROYED_H_
#define PLATFORM_NEVER_DESTROYED_H_

#include <new>
#include <utility>

namespace platform {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace platform

#endif  // PLATFORM_NEVER_DESTROYED_H_
