/*
 * Forks a copy of the test process, runs the given function there with both output streams
 * redirected to temporary files, and reads the files back once the child has ended. The parent
 * flushes first, waits, and only then rewinds and reads, so the result holds the complete output.
 */
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace testsupport {
namespace {
std::string readAll(int fd) {
    std::string content;
    char chunk[65536];
    ssize_t count = 0;
    while ((count = read(fd, chunk, sizeof chunk)) > 0) {
        content.append(chunk, static_cast<std::size_t>(count));
    }
    return content;
}
}  // namespace

ProcessResult runInChild(const std::function<void()>& body) {
    // Text still buffered at the fork would exist in both processes, and the child's copy would
    // end up in the captured output.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);

    // Files rather than pipes: the child may write more than a pipe holds before it ends.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        body();
        std::cout.flush();
        std::cerr.flush();
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);

    ProcessResult result;
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitCode = 128 + WTERMSIG(status);
    }
    // The child shares these file offsets and has moved them to the end of its output.
    lseek(fileno(out), 0, SEEK_SET);
    lseek(fileno(err), 0, SEEK_SET);
    result.standardOutput = readAll(fileno(out));
    result.standardError = readAll(fileno(err));
    std::fclose(out);
    std::fclose(err);
    return result;
}

}  // namespace testsupport
