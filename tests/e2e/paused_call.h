// The real tarvix program started with the system calls of shims/paused_call.cpp: it waits right
// before the call that the test chose, so that the test does what another program or a signal
// would do at exactly that moment, and then lets it go on. No sleep chooses the moment.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace e2e {

class PausedCall {
  public:
    struct Start {
        std::vector<std::string> arguments;
        // "CALL|TEXT|N": see shims/paused_call.cpp; empty: the call never waits.
        std::string pause;
        // Variables set besides, e.g. TARVIX_FAILING_CLOSE.
        std::map<std::string, std::string> environment;
        // Whether SIGHUP is ignored when the program starts, as nohup leaves it.
        bool hangUpIgnored = false;
    };

    PausedCall(const std::filesystem::path& directory, const Start& start) {
        int paused[2];
        int released[2];
        if (pipe(paused) != 0 || pipe(released) != 0) {
            ADD_FAILURE() << "no pipes for the pause";
            return;
        }
        const std::string output = (console_.path() / "out").string();
        const std::string error = (console_.path() / "err").string();
        std::vector<std::string> words{TARVIX_PROGRAM};
        words.insert(words.end(), start.arguments.begin(), start.arguments.end());
        child_ = fork();
        if (child_ == 0) {
            // Only the two ends of the program's own stay open in it: the pause ends when the
            // test closes its end of `released`.
            close(paused[0]);
            close(released[1]);
            enterChild(directory, start, words, paused[1], released[0], output, error);
        }
        close(paused[1]);
        close(released[0]);
        paused_ = paused[0];
        released_ = released[1];
    }
    ~PausedCall() { status(); }
    PausedCall(const PausedCall&) = delete;
    PausedCall& operator=(const PausedCall&) = delete;

    // Waits until the program waits before the chosen call; false when it ended without.
    bool reached() {
        char byte = 0;
        return paused_ >= 0 && read(paused_, &byte, 1) == 1;
    }

    // Lets the program go on, and waits until it has ended: waitpid's status.
    int status() {
        if (released_ >= 0) {
            close(std::exchange(released_, -1));
        }
        if (paused_ >= 0) {
            close(std::exchange(paused_, -1));
        }
        if (child_ > 0) {
            waitpid(std::exchange(child_, -1), &status_, 0);
        }
        return status_;
    }

    void signal(int number) const { kill(child_, number); }

    std::string standardOutput() const { return testsupport::readFile(console_.path() / "out"); }
    std::string standardError() const { return testsupport::readFile(console_.path() / "err"); }

  private:
    [[noreturn]] static void enterChild(const std::filesystem::path& directory, const Start& start,
                                        std::vector<std::string>& words, int paused, int released,
                                        const std::string& output, const std::string& error) {
        // Descriptors that the program never opens on its own.
        constexpr int pausedDescriptor = 100;
        constexpr int releasedDescriptor = 101;
        if (chdir(directory.c_str()) != 0 || dup2(paused, pausedDescriptor) < 0 ||
            dup2(released, releasedDescriptor) < 0) {
            _exit(126);
        }
        close(paused);
        close(released);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // The program meets the signals as a shell's foreground job does, but for a SIGHUP that
        // the start leaves ignored.
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
            std::signal(number, number == SIGHUP && start.hangUpIgnored ? SIG_IGN : SIG_DFL);
        }
        unsetenv("POSIXLY_CORRECT");
        setenv("LD_PRELOAD", PAUSED_CALL, 1);
        // AddressSanitizer wants its run time first among the libraries; the preloaded one only
        // stands in for the system.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        setenv("TARVIX_PAUSE", start.pause.c_str(), 1);
        setenv(
            "TARVIX_PAUSE_FDS",
            (std::to_string(pausedDescriptor) + "," + std::to_string(releasedDescriptor)).c_str(),
            1);
        for (const auto& [name, value] : start.environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }

    testsupport::TemporaryDirectory console_;
    pid_t child_ = -1;
    int paused_ = -1;
    int released_ = -1;
    int status_ = -1;
};

}  // namespace e2e
