// Function multi-versioning of the vector kernels: on x86-64 each such routine
// is built twice, for AVX2 and for the baseline instruction set, and the
// loader picks the version the processor runs. Both versions do the same
// double operations in the same order (AVX2 does not bring fused multiply-add
// with it, and contraction is off), so the results do not depend on the
// version. DOV_NO_AVX2_CLONES builds the baseline version alone, to check that.
#pragma once

#if defined(__x86_64__) && !defined(DOV_NO_AVX2_CLONES)
#define DOV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define DOV_VECTOR_CLONES
#endif
