// System calls for LD_PRELOAD that let a test pick a moment inside a real call of a program: the
// moment right before one chosen call of the program, and what the program's close of one file
// reports.
//
//     TARVIX_PAUSE="CALL|TEXT|N"   the N-th call of CALL (openat, ftruncate, write, renameat,
//                                  linkat, flock, fchmod, unlinkat, pthread_create,
//                                  pthread_setaffinity_np) whose file's name holds TEXT (an empty
//                                  TEXT holds for every call) waits before it is made
//     TARVIX_PAUSE_FDS="W,R"       there it writes one byte to descriptor W, then waits for one
//                                  byte from R, and makes the call
//     TARVIX_FAILING_CLOSE="TEXT"  every close of a file whose name holds TEXT closes it and
//                                  reports EIO, as a file system may when it writes back late
//     TARVIX_WRITE_TALLY="TEXT|PATH"  every write to a file whose name holds TEXT adds a line
//                                  with its byte count and the file's name to the file PATH
//
// A signal that the program does not hold back ends the wait, as it would end the call that the
// wait stands before; one that the program holds back finds the call made once the wait is over.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Write = ssize_t (*)(int, const void*, size_t);
using Read = ssize_t (*)(int, void*, size_t);

struct Pause {
    std::string call;
    std::string text;
    long occurrence = 0;
    int paused = -1;
    int released = -1;
};

const Pause& pause() {
    static const Pause chosen = [] {
        Pause p;
        const char* setting = std::getenv("TARVIX_PAUSE");
        const char* fds = std::getenv("TARVIX_PAUSE_FDS");
        if (setting == nullptr || fds == nullptr) {
            return p;
        }
        const std::string words = setting;
        const auto first = words.find('|');
        const auto second = words.find('|', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            return p;
        }
        p.call = words.substr(0, first);
        p.text = words.substr(first + 1, second - first - 1);
        p.occurrence = std::atol(words.c_str() + second + 1);
        std::sscanf(fds, "%d,%d", &p.paused, &p.released);
        return p;
    }();
    return chosen;
}

std::string nameOfDescriptor(int descriptor) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char name[4096];
    const ssize_t length = readlink(link, name, sizeof name - 1);
    return length > 0 ? std::string(name, static_cast<std::size_t>(length)) : std::string();
}

bool holds(const char* name, const std::string& text) {
    return text.empty() || (name != nullptr && std::strstr(name, text.c_str()) != nullptr);
}

// Waits when this is the chosen call; `first` and `second` name the files the call is about.
void pauseAt(const char* call, const char* first, const char* second = nullptr) {
    static std::atomic<long> matches{0};
    const Pause& p = pause();
    if (p.call != call || !(holds(first, p.text) || holds(second, p.text)) ||
        matches.fetch_add(1) + 1 != p.occurrence) {
        return;
    }
    static const auto write = real<Write>("write");
    static const auto read = real<Read>("read");
    const char byte = 'p';
    if (write(p.paused, &byte, 1) != 1) {
        return;
    }
    char answer = 0;
    while (read(p.released, &answer, 1) < 0 && errno == EINTR) {
    }
}

void pauseAtDescriptor(const char* call, int descriptor) {
    if (pause().call == call) {
        pauseAt(call, nameOfDescriptor(descriptor).c_str());
    }
}

}  // namespace

extern "C" {

int openat(int directory, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    pauseAt("openat", name);
    static const auto call = real<int (*)(int, const char*, int, ...)>("openat");
    return call(directory, name, flags, mode);
}

int ftruncate(int descriptor, off_t length) {
    pauseAtDescriptor("ftruncate", descriptor);
    static const auto call = real<int (*)(int, off_t)>("ftruncate");
    return call(descriptor, length);
}

// Adds a line with `count` to the tally when the file of `descriptor` is one it counts.
static void tally(int descriptor, ssize_t count) {
    static const char* setting = std::getenv("TARVIX_WRITE_TALLY");
    const char* bar = setting != nullptr ? std::strchr(setting, '|') : nullptr;
    if (bar == nullptr || count <= 0) {
        return;
    }
    const std::string name = nameOfDescriptor(descriptor);
    if (!holds(name.c_str(), std::string(setting, bar))) {
        return;
    }
    static const auto call = real<Write>("write");
    static const auto open = real<int (*)(const char*, int, ...)>("open");
    static const auto close = real<int (*)(int)>("close");
    const int file = open(bar + 1, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::string line = std::to_string(count) + " " + name + "\n";
    if (file >= 0) {
        call(file, line.data(), line.size());
        close(file);
    }
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
    pauseAtDescriptor("write", descriptor);
    static const auto call = real<Write>("write");
    const ssize_t written = call(descriptor, bytes, count);
    tally(descriptor, written);
    return written;
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
    pauseAt("renameat", from, to);
    static const auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
    return call(fromDirectory, from, toDirectory, to);
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    pauseAt("linkat", from, to);
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return call(fromDirectory, from, toDirectory, to, flags);
}

int flock(int descriptor, int operation) {
    pauseAtDescriptor("flock", descriptor);
    static const auto call = real<int (*)(int, int)>("flock");
    return call(descriptor, operation);
}

int fchmod(int descriptor, mode_t mode) {
    pauseAtDescriptor("fchmod", descriptor);
    static const auto call = real<int (*)(int, mode_t)>("fchmod");
    return call(descriptor, mode);
}

int unlinkat(int directory, const char* name, int flags) {
    pauseAt("unlinkat", name);
    static const auto call = real<int (*)(int, const char*, int)>("unlinkat");
    return call(directory, name, flags);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    pauseAt("pthread_create", nullptr);
    static const auto call =
        real<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    return call(thread, attributes, start, argument);
}

int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* set) {
    pauseAt("pthread_setaffinity_np", nullptr);
    static const auto call =
        real<int (*)(pthread_t, size_t, const cpu_set_t*)>("pthread_setaffinity_np");
    return call(thread, size, set);
}

int close(int descriptor) {
    static const char* failing = std::getenv("TARVIX_FAILING_CLOSE");
    const bool fails = failing != nullptr && holds(nameOfDescriptor(descriptor).c_str(), failing);
    static const auto call = real<int (*)(int)>("close");
    const int closed = call(descriptor);
    if (fails && closed == 0) {
        errno = EIO;
        return -1;
    }
    return closed;
}

}  // extern "C"
