// The profile functions on a 50 MB settings file (50 MB of empty lines,
// then the section): one key read, one key rewritten. Besides the time,
// `peak_mb` is the most memory one call took above an idle process, and
// `x_file` that peak over the file's size, measured in a child process of
// its own.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/gdi/temp_dir.h"
#include "winapi/core/kernel_host.h"
#include "winapi/win32.h"

namespace {

constexpr std::size_t kBlank = 50u << 20;

// The peak resident size, in bytes, of a child that runs `call` once.
long PeakOfChild(void (*call)()) {
    const pid_t child = fork();
    if (child == 0) {
        if (call) call();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss * 1024L;
}

void ReadOne() { benchmark::DoNotOptimize(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI")); }

int rewrites = 0;
void RewriteOne() {
    WritePrivateProfileStringA("Vol1", "SphereSize", std::to_string(10 + rewrites++ % 90).c_str(), "TESSIVA.INI");
}

void Profile50MB(benchmark::State& state, void (*call)()) {
    TempDir dir;
    w32::SetProfileDirectory(dir.path.c_str());
    {
        std::string text(kBlank, '\n');
        text += "[Vol1]\nSphereSize=50\n";
        WriteText(dir / "TESSIVA.INI", text);
    }
    for (auto _ : state) call();
    const long idle = PeakOfChild(nullptr);
    const long peak = PeakOfChild(call) - idle;
    state.counters["peak_mb"] = static_cast<double>(peak) / (1 << 20);
    state.counters["x_file"] = static_cast<double>(peak) / static_cast<double>(kBlank);
    w32::SetProfileDirectory("");
}

void BM_ProfileRead50MB(benchmark::State& state) { Profile50MB(state, ReadOne); }
void BM_ProfileRewrite50MB(benchmark::State& state) { Profile50MB(state, RewriteOne); }
BENCHMARK(BM_ProfileRead50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileRewrite50MB)->Unit(benchmark::kMillisecond);

}  // namespace
