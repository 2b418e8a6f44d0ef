// Keeps TASKS tasks running, itself and TASKS - 1 threads, until its standard input closes, so
// that a test can make a user run that many tasks; writes one line on standard output once all
// of them run.
//
//     waiting_tasks TASKS
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {
void waitForTheEndOfInput() {
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
}
}  // namespace

int main(int argc, char** argv) {
    const int tasks = argc == 2 ? std::atoi(argv[1]) : 0;
    if (tasks < 1) {
        std::fprintf(stderr, "usage: waiting_tasks TASKS\n");
        return 2;
    }
    std::vector<std::thread> threads;
    for (int i = 1; i < tasks; ++i) {
        threads.emplace_back(waitForTheEndOfInput);
    }
    std::printf("running\n");
    std::fflush(stdout);
    waitForTheEndOfInput();
    for (std::thread& thread : threads) {
        thread.join();
    }
    return 0;
}
