#pragma once

// Whether this program was compiled under AddressSanitizer, whichever compiler
// compiled it: GCC says so with a macro of its own, Clang through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define OMB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMB_TEST_ASAN 1
#endif
#endif

namespace sanitizers {
#if defined(OMB_TEST_ASAN)
constexpr bool kAddress = true;
#else
constexpr bool kAddress = false;
#endif
} // namespace sanitizers
