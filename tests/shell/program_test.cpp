// Whole-program runs: the real binary on the headless display, with its
// command line, its settings file and the snapshot it leaves.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef TESSIVANE_PROGRAM
#error "TESSIVANE_PROGRAM names the binary under test"
#endif

namespace {

// Runs the program as a child process and judges it by its exit code, its stderr text, the
// settings file and the PNG snapshot it writes. Run builds the command line, waits for the child
// and keeps its stderr in errors_; Saver adds the options for a seeded run and decodes the
// snapshot into a Picture. Each test has its own temporary directory, so settings must be written
// before the run that should read them. Equal seeds give equal pictures, which lets tests compare
// whole runs pixel by pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down

    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int LitPixels() const {
        int lit = 0;
        for (std::uint32_t p : pixels) {
            lit += p != 0 ? 1 : 0;
        }
        return lit;
    }
};

// Decodes in two steps, header first and then pixels. On failure it returns false and leaves the
// picture as it was.
bool ReadPng(const std::string& path, Picture* picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE is used, because the buffer size depends on it:
    // 3 bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->pixels.resize(static_cast<size_t>(picture->width) * picture->height);
    for (size_t i = 0; i < picture->pixels.size(); ++i) {
        // Packs three bytes into one number: 0x12, 0x34, 0x56 become 0x123456.
        picture->pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    }
    return true;
}

// A file that cannot be opened reads as an empty string, which the settings test relies on to see
// that nothing was written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch directory per test, holding the settings file and the outputs.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array.
        char pattern[] = "/tmp/tessivane-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // The name stays empty if the directory could not be made, and then there is nothing to
        // remove.
        if (!directory_.empty()) {
            std::system(("rm -rf '" + directory_ + "'").c_str());
        }
    }

    // Replaces the whole file, so a test can call it again between runs to change the settings.
    void WriteSettings(const std::string& body) {
        std::ofstream out(directory_ + "/TESSIVA.INI", std::ios::binary);
        out << "[Vol1]\r\n" << body;
    }

    // Runs the program with the layer's options and the program's own
    // arguments; answers its exit code (-1 when it did not exit normally).
    int Run(const std::vector<std::string>& options, const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {TESSIVANE_PROGRAM, "--config-dir", directory_};
        all.insert(all.end(), options.begin(), options.end());
        all.insert(all.end(), arguments.begin(), arguments.end());
        const std::string errorPath = directory_ + "/stderr.txt";
        pid_t child = fork();
        if (child == 0) {
            // Redirected in the child only, so the test's own output is unaffected. Exit code 126
            // marks a failed redirection and 127 a program that could not be started.
            if (!freopen(errorPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) {
                _exit(126);
            }
            std::vector<char*> argv;
            for (std::string& a : all) {
                // These pointers refer to the strings in all, which must not change before execv.
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            // The alarm outlasts execv, so a program that hangs is ended by a signal after 60
            // seconds and Run answers -1.
            alarm(60);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        // Waiting first ensures that the error file is complete when it is read.
        waitpid(child, &status, 0);
        errors_ = ReadText(errorPath);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A saver run of the given frames on a 640 x 480 screen; the snapshot.
    Picture Saver(const std::string& seed, int frames, const std::string& switchText = "/s",
                  const std::vector<std::string>& extra = {}) {
        // A new name for each run keeps an earlier run's snapshot from passing for this one's.
        const std::string snapshot = directory_ + "/saver-" + std::to_string(++runs_) + ".png";
        std::vector<std::string> options = {"--headless", "640x480", "--seed", seed, "--frames",
                                            std::to_string(frames), "--snapshot", snapshot};
        options.insert(options.end(), extra.begin(), extra.end());
        // The ASSERT macros cannot be used in a function that returns a value, so after a failure
        // the test goes on with an empty Picture.
        EXPECT_EQ(Run(options, {switchText}), 0) << errors_;
        Picture picture;
        EXPECT_TRUE(ReadPng(snapshot, &picture)) << "no snapshot from " << switchText;
        return picture;
    }

    std::string directory_;
    std::string errors_;
    int runs_ = 0;
};

TEST_F(ProgramRun, PreviewWithoutAHostWindowReportsCreateWindowFailedAndExitsWithZero) {
    // Each of these yields window number 0: a plain zero, text without digits, no argument at all,
    // a hexadecimal zero and a negative zero.
    const std::vector<std::vector<std::string>> commandLines = {
        {"/p", "0"}, {"/p", "abc"}, {"/p"}, {"-P", "$0"}, {"/p", "-0"},
    };
    for (const std::vector<std::string>& arguments : commandLines) {
        std::string shown;
        for (const std::string& a : arguments) {
            shown += a + " ";
        }
        // The failure still exits with 0, so only the message on stderr tells it from a normal
        // run.
        EXPECT_EQ(Run({"--headless", "320x240"}, arguments), 0) << shown;
        EXPECT_NE(errors_.find("CreateWindow failed"), std::string::npos) << shown << "stderr: " << errors_;
    }
}

TEST_F(ProgramRun, SaverDrawsAShadedTrailOfSpheres) {
    Picture picture = Saver("4242", 300);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // The default sphere has a radius of 28: about 2,460 pixels. Three
    // hundred steps of 18 pixels leave a trail of many spheres' area, but
    // the screen is not yet full.
    const int lit = picture.LitPixels();
    EXPECT_GT(lit, 10 * 2460);
    // At most nine tenths of the screen, 276,480 of 307,200 pixels.
    EXPECT_LT(lit, 640 * 480 * 9 / 10);
    // Shaded, and the colour drifts: many distinct colours.
    std::set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    EXPECT_GT(colours.size(), 100u);
}

TEST_F(ProgramRun, EverySpellingOfTheSaverSwitchRunsTheSameSaver) {
    const Picture reference = Saver("77", 120, "/s");
    // Without this, runs that drew nothing would compare as equal.
    ASSERT_GT(reference.LitPixels(), 0);
    for (const char* spelling : {"-s", "/S", "-S"}) {
        const Picture picture = Saver("77", 120, spelling);
        EXPECT_EQ(picture.pixels, reference.pixels) << spelling;
    }
    // Shows that the seed reaches the walk, so the equal pictures above are no coincidence.
    EXPECT_NE(Saver("78", 120, "/s").pixels, reference.pixels) << "another seed, another walk";
}

TEST_F(ProgramRun, APreviewDrawsIntoItsHostWindowOnly) {
    const std::string snapshot = directory_ + "/preview.png";
    ASSERT_EQ(Run({"--headless", "320x240", "--preview-host", "160x120+40+30", "--seed", "5", "--frames", "100",
                   "--snapshot", snapshot},
                  {"/p", "HOST"}),
              0)
        << errors_;
    // Exit code 0 does not prove that the preview ran, since a failed window creation also gives
    // 0.
    EXPECT_EQ(errors_.find("failed"), std::string::npos) << errors_;
    Picture picture;
    ASSERT_TRUE(ReadPng(snapshot, &picture));
    int inside = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The host is 160 x 120 at (40, 30), so it covers columns 40 to 199 and rows 30 to
            // 149.
            const bool within = x >= 40 && x < 200 && y >= 30 && y < 150;
            if (picture.At(x, y) != 0) {
                ASSERT_TRUE(within) << "drawn outside the host at (" << x << ", " << y << ")";
                ++inside;
            }
        }
    }
    // The default sphere is large for a preview: a hundred steps cover
    // most of it.
    EXPECT_GT(inside, 160 * 120 / 2);
}

TEST_F(ProgramRun, OnlyTheSettingsDialogsOkWritesTheSettingsFile) {
    const std::string file = directory_ + "/TESSIVA.INI";
    const struct {
        std::vector<std::string> arguments;
        bool written;
    } cases[] = {
        {{}, true},           // no argument: the settings dialog
        {{"/c"}, true},
        {{"-C"}, true},
        {{"/c:1234"}, true},  // not a switch of the table: the settings dialog too
        {{"/a"}, false},      // the password notice writes nothing
        {{"-A"}, false},
    };
    for (const auto& testCase : cases) {
        // Removes what the previous case wrote, so that a file found afterwards comes from this
        // run.
        std::remove(file.c_str());
        const std::string shown = testCase.arguments.empty() ? "(none)" : testCase.arguments[0];
        EXPECT_EQ(Run({"--headless", "640x480", "--input", "key:return@20"}, testCase.arguments), 0) << shown;
        EXPECT_TRUE(errors_.empty()) << shown << ": " << errors_;
        const std::string settings = ReadText(file);
        if (testCase.written) {
            // With no file to read, the dialog starts from the defaults, and confirming it
            // unchanged writes them out.
            EXPECT_NE(settings.find("SphereSize=30"), std::string::npos) << shown << ": " << settings;
            EXPECT_NE(settings.find("ClearCheck=1"), std::string::npos) << shown;
            EXPECT_NE(settings.find("ClearTime=20"), std::string::npos) << shown;
        } else {
            EXPECT_TRUE(settings.empty()) << shown << ": " << settings;
        }
    }
}

TEST_F(ProgramRun, PeriodicClearDissolvesTheTrailAndTheTubeStartsAfresh) {
    // 150 frames of 10 ms: a clear after one second leaves 50 frames of trail.
    WriteSettings("ClearCheck=1\r\nClearTime=1\r\n");
    const Picture cleared = Saver("4242", 150, "/s", {"--frame-ms", "10"});
    WriteSettings("ClearCheck=0\r\nClearTime=1\r\n");
    // Same seed, frame count and frame time as the run before, so the clear setting is the only
    // difference.
    const Picture kept = Saver("4242", 150, "/s", {"--frame-ms", "10"});
    // Only "exactly 1" switches the clear on.
    WriteSettings("ClearCheck=2\r\nClearTime=1\r\n");
    const Picture two = Saver("4242", 150, "/s", {"--frame-ms", "10"});

    EXPECT_EQ(two.pixels, kept.pixels);
    // Drawing must have resumed after the clear; a black screen would also meet the upper limit
    // below.
    EXPECT_GT(cleared.LitPixels(), 0);
    // About 50 of 150 frames remain, roughly a third of the trail. The limit of two thirds leaves
    // room for spheres that overlap differently.
    EXPECT_LT(cleared.LitPixels(), kept.LitPixels() * 2 / 3);
}

}  // namespace
