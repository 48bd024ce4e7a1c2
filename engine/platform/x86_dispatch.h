// Code paths picked by processor: on x86-64 built with GCC or Clang, kernels
// for newer instruction sets are compiled beside the plain code and chosen at
// run time, so the program still runs on any x86-64. Elsewhere only the plain
// code exists.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_X86_DISPATCH 1
#include <immintrin.h>
#else
#define VELMORA_X86_DISPATCH 0
#endif

// A sanitizer's runtime starts only after the loader has run the resolvers
// that pick a function's copy; clang instruments those resolvers too, so they
// would touch the runtime before it exists and the program die before main.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELMORA_SANITIZED 1
#endif
#endif

// A function compiled once per listed target, the loader picking the copy
// the processor runs (ELF only); a plain function elsewhere and in sanitized
// builds.
#if VELMORA_X86_DISPATCH && defined(__ELF__) && defined(__has_attribute) && !defined(VELMORA_SANITIZED)
#if __has_attribute(target_clones)
#define VELMORA_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
#endif
#ifndef VELMORA_TARGET_CLONES
#define VELMORA_TARGET_CLONES(...)
#endif
