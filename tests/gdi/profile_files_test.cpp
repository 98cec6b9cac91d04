// The profile functions on the files an unlucky or hostile user meets:
// FIFOs and devices under the file's name, a huge file, a read-only file,
// writers that run at once in separate processes or are killed mid-write,
// dangling links and every style of line end. All on real files on disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "tests/gdi/profile_fixture.h"
#include "winapi/core/kernel_host.h"
#include "winapi/win32.h"

namespace {

constexpr DWORD kAccessDenied = 5;

class ProfileFiles : public ProfileFixture {
protected:
    // Names in the directory other than the settings file and its target.
    std::vector<std::string> Others(const std::vector<std::string>& kept = {"TESSIVA.INI"}) const {
        std::vector<std::string> names;
        for (const std::string& name : Listing(dir.path)) {
            if (std::find(kept.begin(), kept.end(), name) == kept.end()) names.push_back(name);
        }
        return names;
    }
};

// Runs body in a child process and gives its exit code; a child still
// running after `seconds` is killed and reported as -1 (a call that
// blocked).
int InChild(const std::function<int()>& body, int seconds = 20) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Something that is not a regular file under the settings file's name
// reads as a missing file, at once, and refuses writes; it stays as it was.
TEST_F(ProfileFiles, AFileThatIsNotARegularFileReadsAsMissingAndRefusesWrites) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> stillThere;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
         [](const std::string& p) { return std::filesystem::is_fifo(p); }},
        {"a link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         [](const std::string& p) { return std::filesystem::read_symlink(p) == "/dev/zero"; }},
        {"a link to a FIFO",
         [](const std::string& p) {
             mkfifo((p + ".fifo").c_str(), 0644);
             std::filesystem::create_symlink(p + ".fifo", p);
         },
         [](const std::string& p) { return std::filesystem::is_fifo(p + ".fifo"); }},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
         [](const std::string& p) { return std::filesystem::is_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Ini());
        std::filesystem::remove_all(Ini() + ".fifo");
        c.make(Ini());
        // In a child, so that a read that blocks fails the test instead of
        // hanging it.
        const int code = InChild([] {
            if (GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI") != 30) return 1;
            char buffer[16];
            GetPrivateProfileStringA("Vol1", "SphereSize", "none", buffer, sizeof buffer, "TESSIVA.INI");
            if (std::string(buffer) != "none") return 2;
            if (GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, "TESSIVA.INI") != 0) return 3;
            SetLastError(0);
            if (WritePrivateProfileStringA("Vol1", "SphereSize", "50", "TESSIVA.INI")) return 4;
            if (GetLastError() != kAccessDenied) return 5;
            return 0;
        }, 10);
        EXPECT_EQ(code, 0) << "-1: blocked; 1-3: read something; 4: wrote; 5: wrong error";
        EXPECT_TRUE(c.stillThere(Ini()));
    }
}

// Fifty megabytes of empty lines before the section: read and rewritten
// in one pass each (the time and memory are in the benchmarks).
TEST_F(ProfileFiles, AHugeFileIsReadAndRewrittenWhole) {
    const std::size_t blank = 50u << 20;
    {
        std::string text(blank, '\n');
        text += "[Vol1]\nSphereSize=50\n";
        WriteText(Ini(), text);
    }
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 50u);
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearTime", 20, "TESSIVA.INI"), 20u);
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearTime", "90", "TESSIVA.INI"));
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "100", "TESSIVA.INI"));
    const std::string after = ReadText(Ini());
    ASSERT_EQ(after.size(), blank + std::strlen("[Vol1]\nSphereSize=100\nClearTime=90\n"));
    EXPECT_EQ(after.find_first_not_of('\n'), blank);
    EXPECT_EQ(after.substr(blank), "[Vol1]\nSphereSize=100\nClearTime=90\n");
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearTime", 20, "TESSIVA.INI"), 90u);
}

// A file without write permission is not replaced, as Windows does not
// write a read-only file, though its directory is writable.
TEST_F(ProfileFiles, AReadOnlyFileStaysAsItWas) {
    const std::string before = "[Vol1]\nSphereSize=30\n";
    for (mode_t mode : {0444, 0400, 0000}) {
        SCOPED_TRACE(mode);
        chmod(Ini().c_str(), 0644);
        WriteText(Ini(), before);
        chmod(Ini().c_str(), mode);
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("Vol1", "SphereSize", "50", "TESSIVA.INI"));
        EXPECT_EQ(GetLastError(), kAccessDenied);
        EXPECT_FALSE(WritePrivateProfileStringA("Vol1", nullptr, nullptr, "TESSIVA.INI"));
        struct stat info;
        ASSERT_EQ(stat(Ini().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_EQ(ReadText(Ini()), before);
        EXPECT_TRUE(Others().empty());
    }
}

// Several processes write keys of one file at once: every write that
// returned success is in the file afterwards.
TEST_F(ProfileFiles, WritersInSeparateProcessesLoseNoWrite) {
    WriteText(Ini(), "; shared\n[Vol1]\nSphereSize=30\n");
    constexpr int kWriters = 3, kKeys = 200;
    int pipes[kWriters][2];
    pid_t children[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_EQ(pipe(pipes[w]), 0);
        std::fflush(nullptr);
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            close(pipes[w][0]);
            // Each reports, key by key, whether its write succeeded.
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
                const std::string value = std::to_string(w * 1000 + k);
                const char ok = WritePrivateProfileStringA(w % 2 ? "Vol1" : "Other", key.c_str(), value.c_str(),
                                                           "TESSIVA.INI") ? 1 : 0;
                if (write(pipes[w][1], &ok, 1) != 1) _exit(3);
            }
            _exit(0);
        }
        close(pipes[w][1]);
    }
    std::vector<std::vector<char>> succeeded(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        char ok;
        while (read(pipes[w][0], &ok, 1) == 1) succeeded[w].push_back(ok);
        close(pipes[w][0]);
        int status = 0;
        waitpid(children[w], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int lost = 0, failed = 0;
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_EQ(succeeded[w].size(), static_cast<std::size_t>(kKeys));
        for (int k = 0; k < kKeys; ++k) {
            if (!succeeded[w][k]) {
                ++failed;
                continue;
            }
            const std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
            if (GetPrivateProfileIntA(w % 2 ? "Vol1" : "Other", key.c_str(), -1, "TESSIVA.INI") !=
                static_cast<UINT>(w * 1000 + k)) {
                ++lost;
            }
        }
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 0, "TESSIVA.INI"), 30u);
    EXPECT_TRUE(Others().empty());
}

// A writer killed at any step of its write leaves the old file whole and
// at most one temporary file, which the next write of the file takes away.
TEST_F(ProfileFiles, AKilledWriterLeavesNothingPastTheNextWrite) {
    const std::string before = "[Vol1]\nSphereSize=30\n";
    WriteText(Ini(), before);
    // Killed exactly at each step: the child tells the parent through a
    // pipe that it stands there and waits for its end.
    static int signalFd = -1;
    for (w32::ProfileWriteStep step : {w32::ProfileWriteStep::TempCreated, w32::ProfileWriteStep::TempWritten,
                                       w32::ProfileWriteStep::BeforeRename}) {
        SCOPED_TRACE(static_cast<int>(step));
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        static w32::ProfileWriteStep target;
        target = step;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            signalFd = channel[1];
            w32::SetProfileWriteHook([](w32::ProfileWriteStep at) {
                if (at == target) {
                    const char c = 1;
                    if (write(signalFd, &c, 1) == 1) pause();
                }
                return true;
            });
            WritePrivateProfileStringA("Vol1", "SphereSize", "50", "TESSIVA.INI");
            _exit(1);
        }
        close(channel[1]);
        char c = 0;
        ASSERT_EQ(read(channel[0], &c, 1), 1);
        close(channel[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(ReadText(Ini()), before);
        EXPECT_EQ(Others().size(), 1u);
    }
    // A later write takes the temporary file away.
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearTime", "20", "TESSIVA.INI"));
    EXPECT_TRUE(Others().empty());

    // Kills at random moments of writers that write without a pause: the
    // file always reads whole, temporary files never pile up.
    std::mt19937 random(27);
    for (int round = 0; round < 150; ++round) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            for (int i = 0;; ++i) {
                WritePrivateProfileStringA("Vol1", "SphereSize", std::to_string(10 + i % 90).c_str(), "TESSIVA.INI");
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const UINT size = GetPrivateProfileIntA("Vol1", "SphereSize", 0, "TESSIVA.INI");
        ASSERT_TRUE(size >= 10 && size < 100) << size;
        ASSERT_EQ(GetPrivateProfileIntA("Vol1", "ClearTime", 0, "TESSIVA.INI"), 20u);
        ASSERT_LE(Others().size(), 1u);
    }
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearCheck", "1", "TESSIVA.INI"));
    EXPECT_TRUE(Others().empty());

    // Those that writers of earlier versions left, one a kill, go with the
    // next write too; files of other names stay.
    for (const char* name : {".TESSIVA.INI.a1B2c3", ".TESSIVA.INI.ZZZZZZ", ".TESSIVA.INI.000000"}) {
        WriteText(dir / name, "[Vol1]\nSphereSize=");
    }
    WriteText(dir / ".TESSIVA.INI.keep", "mine");
    WriteText(dir / ".OTHER.INI.a1B2c3", "mine");
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearCheck", "0", "TESSIVA.INI"));
    std::vector<std::string> left = Others();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".OTHER.INI.a1B2c3", ".TESSIVA.INI.keep"}));
}

// A symbolic link is kept and the file it names is written, whether that
// file exists yet or not.
TEST_F(ProfileFiles, ALinkIsKeptAndItsTargetWritten) {
    std::filesystem::create_directory(dir / "elsewhere");
    const struct {
        const char* what;
        std::string link;    // what TESSIVA.INI points to
        std::string target;  // the file written in the end
        std::string before;  // the target's content, empty: none
    } cases[] = {
        {"a dangling relative link", "real.ini", dir / "real.ini", ""},
        {"a dangling absolute link", dir / "elsewhere/a.ini", dir / "elsewhere/a.ini", ""},
        {"a link to a link", "step.ini", dir / "elsewhere/b.ini", ""},
        {"a link to an existing file", "elsewhere/c.ini", dir / "elsewhere/c.ini", "; kept\n[Vol1]\nClearTime=5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Ini());
        std::filesystem::remove(dir / "step.ini");
        std::filesystem::create_symlink(c.link, Ini());
        if (c.link == "step.ini") std::filesystem::create_symlink(c.target, dir / "step.ini");
        if (!c.before.empty()) WriteText(c.target, c.before);
        EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "40", "TESSIVA.INI"));
        EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
        EXPECT_EQ(std::filesystem::read_symlink(Ini()), c.link);
        EXPECT_EQ(ReadText(c.target),
                  c.before.empty() ? "[Vol1]\nSphereSize=40\n" : "; kept\n[Vol1]\nClearTime=5\nSphereSize=40\n");
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 40u);
    }
    // A loop of links is no file: it reads as missing and is not replaced.
    std::filesystem::remove(Ini());
    std::filesystem::create_symlink("loop.ini", Ini());
    std::filesystem::create_symlink("TESSIVA.INI", dir / "loop.ini");
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 30u);
    EXPECT_FALSE(WritePrivateProfileStringA("Vol1", "SphereSize", "40", "TESSIVA.INI"));
    EXPECT_TRUE(std::filesystem::is_symlink(Ini()));
}

// CR, LF and CR LF each end a line; what a write adds takes the file's own
// line end, and everything else keeps its bytes.
TEST_F(ProfileFiles, EveryLineEndEndsALineAndARewriteKeepsTheFilesStyle) {
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
        auto lines = [&](std::initializer_list<const char*> list) {
            std::string text;
            for (const char* line : list) text += line + end;
            return text;
        };
        WriteText(Ini(), lines({"; mine", "[Vol1]", "SphereSize=50", "ClearCheck=0", "", "[Other]", "a=b"}));
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 50u);
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearCheck", 1, "TESSIVA.INI"), 0u);
        EXPECT_EQ(GetPrivateProfileIntA("Other", "a", 1, "TESSIVA.INI"), 0u);
        EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "SphereSize", "70", "TESSIVA.INI"));
        EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearTime", "20", "TESSIVA.INI"));
        EXPECT_TRUE(WritePrivateProfileStringA("New", "k", "v", "TESSIVA.INI"));
        EXPECT_EQ(ReadText(Ini()), lines({"; mine", "[Vol1]", "SphereSize=70", "ClearCheck=0", "ClearTime=20", "",
                                          "[Other]", "a=b", "[New]", "k=v"}));
        // A last line without a line end gets one before what follows it.
        WriteText(Ini(), lines({"[Vol1]"}) + "SphereSize=50");
        EXPECT_EQ(GetPrivateProfileIntA("Vol1", "SphereSize", 30, "TESSIVA.INI"), 50u);
        EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearTime", "20", "TESSIVA.INI"));
        EXPECT_EQ(ReadText(Ini()), lines({"[Vol1]", "SphereSize=50", "ClearTime=20"}));
    }
    // Mixed ends: each ends its line, and the first one sets the style.
    WriteText(Ini(), "[Vol1]\r\nSphereSize=50\rClearCheck=0\n");
    EXPECT_EQ(GetPrivateProfileIntA("Vol1", "ClearCheck", 1, "TESSIVA.INI"), 0u);
    EXPECT_TRUE(WritePrivateProfileStringA("Vol1", "ClearTime", "20", "TESSIVA.INI"));
    EXPECT_EQ(ReadText(Ini()), "[Vol1]\r\nSphereSize=50\rClearCheck=0\nClearTime=20\r\n");
}

}  // namespace
