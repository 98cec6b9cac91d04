// The memory bound of one frame: a plain memset of the bytes a frame
// clears (the sprite surfaces and the depth buffer's rows) and a memcpy of
// the screen rows its two blits write, timed in the same run as the code
// measured against it.
#ifndef TESSIVANE_TESTS_BENCH_FRAME_BOUND_H
#define TESSIVANE_TESTS_BENCH_FRAME_BOUND_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct FrameBytes {
    std::size_t cleared;  // sprite surfaces and depth-buffer rows
    std::size_t blitted;  // screen bytes written by the two blits
};

inline FrameBytes BytesOfFrame(int radius, bool palette) {
    const std::size_t w = 2 * radius, h = 2 * radius + 2;
    const std::size_t surfaces = palette ? 3 : 2;  // shade, mask (and dither)
    const std::size_t pixelBytes = palette ? 1 : 4;
    return {w * h * surfaces + w * h * sizeof(std::int32_t), 2 * w * (h - 1) * pixelBytes};
}

// Nanoseconds of one memset + memcpy over the frame's bytes.
inline double FrameBoundNanoseconds(const FrameBytes& bytes) {
    std::vector<unsigned char> cleared(bytes.cleared), source(bytes.blitted, 7), target(bytes.blitted);
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const int reps = 2000;
        const auto start = Clock::now();
        for (int i = 0; i < reps; ++i) {
            std::memset(cleared.data(), i & 0xFF, cleared.size());
            std::memcpy(target.data(), source.data(), target.size());
            benchmark::DoNotOptimize(cleared.data());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / reps;
        if (ns < best) best = ns;
    }
    return best;
}

// Times the benchmark's loop itself and sets the counters: ns per
// operation, the bound's ns, and their ratio.
class BoundTimer {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    void Finish(benchmark::State& state, const FrameBytes& bytes) {
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_).count() /
            static_cast<double>(state.iterations());
        const double bound = FrameBoundNanoseconds(bytes);
        state.counters["op_ns"] = ns;
        state.counters["bound_ns"] = bound;
        state.counters["x_bound"] = ns / bound;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

#endif
