// A getrandom for LD_PRELOAD that behaves as the call may under signals and before its pool is
// ready: every other call is interrupted (EINTR) without delivering anything, and the others
// deliver only half of what they are asked for (rounded up), each from the real call. A caller that
// asks again until it has every byte gets the system's own random bytes; one that takes the first
// answer gets nothing or too little.
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags) {
    using Getrandom = ssize_t (*)(void*, std::size_t, unsigned int);
    static const auto real = reinterpret_cast<Getrandom>(dlsym(RTLD_NEXT, "getrandom"));
    static std::atomic<unsigned long> calls{0};
    if (calls.fetch_add(1) % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return real(buffer, (length + 1) / 2, flags);
}
