// Which sanitizer a test is built with, for the few tests that cannot run
// under one: a limit of the address space leaves no room for a sanitizer's
// shadow memory, and ThreadSanitizer brings its own operator new.
#ifndef TEST_SUPPORT_SANITIZERS_H_
#define TEST_SUPPORT_SANITIZERS_H_

#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define TEST_SUPPORT_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_SUPPORT_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define TEST_SUPPORT_THREAD_SANITIZER 1
#endif
#endif

namespace test_support {

#if defined(TEST_SUPPORT_ADDRESS_SANITIZER)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(TEST_SUPPORT_THREAD_SANITIZER)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

}  // namespace test_support

#endif  // TEST_SUPPORT_SANITIZERS_H_
