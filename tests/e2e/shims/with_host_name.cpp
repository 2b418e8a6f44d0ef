// Starts a program in a UTS namespace of its own whose host name is NAME, byte for byte, so that
// a test can give the program a machine name that the system's own tools would refuse. Nothing
// outside that namespace sees the name.
//
//     with_host_name NAME PROGRAM [ARGUMENT...]
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: with_host_name NAME PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    if (unshare(CLONE_NEWUTS) != 0 || sethostname(argv[1], std::strlen(argv[1])) != 0) {
        std::perror("with_host_name");
        return 125;
    }
    execv(argv[2], argv + 2);
    std::perror("with_host_name: exec");
    return 125;
}
