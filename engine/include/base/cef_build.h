// Build and platform macros of the engine API.

#ifndef CEF_INCLUDE_BASE_CEF_BUILD_H_
#define CEF_INCLUDE_BASE_CEF_BUILD_H_

#if defined(__linux__)
#define OS_LINUX 1
#define OS_POSIX 1
#elif defined(__APPLE__)
#define OS_MAC 1
#define OS_POSIX 1
#endif

#if defined(__clang__)
// Clang also defines __GNUC__, so its test comes first; otherwise a Clang build would get
// COMPILER_GCC.
#define COMPILER_CLANG 1
#elif defined(__GNUC__)
#define COMPILER_GCC 1
#endif

#if defined(__x86_64__) || defined(__aarch64__)
#define ARCH_CPU_64_BITS 1
#endif

// The cast to void counts as a use but still evaluates x.
#define ALLOW_UNUSED_LOCAL(x) (void)(x)
#define ALLOW_UNUSED_TYPE [[maybe_unused]]
#define WARN_UNUSED_RESULT [[nodiscard]]

#endif  // CEF_INCLUDE_BASE_CEF_BUILD_H_
