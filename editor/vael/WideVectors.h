// Which vector width the pixel and light loops take: 256 bits (AVX2) where the processor and the system
// run it, else the 128-bit SSE2 that every x86-64 processor has. Both give the same pixels.
#pragma once

namespace VaelUI
{
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
 #define VAEL_WIDE_VECTORS 1
 // Compiles one function for 256-bit vectors: call it only when useWideVectors() says so.
 #define VAEL_WIDE __attribute__ ((target ("avx2")))
#else
 #define VAEL_WIDE_VECTORS 0
 #define VAEL_WIDE
#endif

/** True where the wide loops may run: found once, then as tests set it. */
bool useWideVectors() noexcept;

/** Tests and benchmarks turn the wide loops off to set them against the narrow ones. */
void setWideVectorsAllowed (bool allowed) noexcept;
} // namespace VaelUI
