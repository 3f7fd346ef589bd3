// Locking annotations that clang's -Wthread-safety checks at compile time.
// Under other compilers they expand to nothing.
#ifndef PLATFORM_THREAD_ANNOTATIONS_H_
#define PLATFORM_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define PLATFORM_ANNOTATE(x) __attribute__((x))
#else
#define PLATFORM_ANNOTATE(x)
#endif

#define CAPABILITY(name) PLATFORM_ANNOTATE(capability(name))
#define SCOPED_CAPABILITY PLATFORM_ANNOTATE(scoped_lockable)
#define GUARDED_BY(mu) PLATFORM_ANNOTATE(guarded_by(mu))
#define REQUIRES(...) PLATFORM_ANNOTATE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) PLATFORM_ANNOTATE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) PLATFORM_ANNOTATE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) PLATFORM_ANNOTATE(release_capability(__VA_ARGS__))

#endif  // PLATFORM_THREAD_ANNOTATIONS_H_
