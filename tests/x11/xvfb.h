// A private Xvfb for one test process: started with -displayfd so that no
// display number is ever guessed, killed when the object goes.
#ifndef TESSIVANE_TESTS_X11_XVFB_H
#define TESSIVANE_TESTS_X11_XVFB_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class PrivateXvfb {
public:
    // screen: e.g. "640x480x24"; depth 8 gives a PseudoColor default visual.
    explicit PrivateXvfb(const char* screen = "640x480x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateXvfb() { Kill(); }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    bool Running() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }

    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

#endif
