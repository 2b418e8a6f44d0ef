#include "platform/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

void ignoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void occupyClosedStandardStreams() {
    for (int standard = 0; standard <= 2; ++standard) {
        if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int placeholder = open("/dev/null", O_RDONLY);
        if (placeholder >= 0 && placeholder != standard) {
            dup2(placeholder, standard);
            close(placeholder);
        }
    }
}

}  // namespace platform
