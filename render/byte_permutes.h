// Whether the processor has the 64-byte byte permutes (AVX-512 F, BW and
// VBMI) that the wide passes of the dither and of the colour ramp are
// written with; asked once. Only for the x86 builds of those passes.
#ifndef TESSIVANE_RENDER_BYTE_PERMUTES_H
#define TESSIVANE_RENDER_BYTE_PERMUTES_H

inline bool HasWideBytePermutes() {
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

#endif
