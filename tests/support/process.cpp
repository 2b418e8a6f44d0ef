/*
 * Runs programs for the tests and collects what they write and how they end, with helpers for
 * scratch directories, files and console text. runProcess and runOnTerminal both prepare the
 * argument array, fork, and let execInChild turn the child into the program. The parent reads
 * until the output ends and only then waits for the exit status, because a child facing a full
 * pipe or terminal blocks until someone reads. Pipes keep output and error apart, while the
 * pseudo-terminal merges them.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/whole_transfer.h"

namespace testsupport {
namespace {
// Makes one read and appends what it got. `open` is cleared at the end of the stream or on a real
// error; after an interrupted or momentarily empty read it stays set, so the caller tries again.
void readAvailable(int fd, std::string& into, bool& open) {
    std::array<char, 65536> chunk{};
    const ssize_t count = read(fd, chunk.data(), chunk.size());
    if (count > 0) {
        into.append(chunk.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

// Within single quotes the shell takes everything literally except the quote itself, which
// therefore ends the quoting, follows escaped, and starts it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}
// In the forked child, with its standard output and error in place: standard input from
// /dev/null, the options' directory and environment, then the program. Never returns.
[[noreturn]] void execInChild(std::vector<char*>& argv, const ProcessOptions& options) {
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
    }
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
        // _exit skips the exit handlers and stream buffers copied from the parent, whose pending
        // output would otherwise appear twice.
        _exit(126);
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // Returns only on failure. PATH is not searched, and a relative program path is resolved in
    // the directory entered above.
    execv(argv[0], argv.data());
    _exit(127);
}

// The pointers lead into `words`, which must stay alive and unchanged until execv has used them.
// The closing null entry is how execv finds the end.
std::vector<char*> argumentVector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// The child's exit status, or 128 + the signal that ended it.
int exitCodeOf(pid_t child) {
    int status = 0;
    platform::retryingInterrupted([&] { return waitpid(child, &status, 0); });
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}
}  // namespace

ProcessResult runProcess(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, const ProcessOptions& options) {
    std::vector<std::string> words;
    if (options.shellPrefix.empty()) {
        words.push_back(program.string());
        words.insert(words.end(), arguments.begin(), arguments.end());
    } else {
        // The prefix stays unquoted so that the shell interprets it: "ulimit -c 0;" gives "ulimit
        // -c 0; exec '/path/program' 'argument'". With exec the program replaces the shell, so the
        // status collected later is the program's own.
        std::string command = options.shellPrefix;
        command += " exec ";
        command += shellQuoted(program.string());
        for (const auto& argument : arguments) {
            command += ' ';
            command += shellQuoted(argument);
        }
        words = {"/bin/sh", "-c", command};
    }
    std::vector<char*> argv = argumentVector(words);

    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        execInChild(argv, options);
    }
    // While the parent holds a write end, its pipe never reports the end of the stream and the
    // loop below could not finish.
    close(outPipe[1]);
    close(errPipe[1]);

    ProcessResult result;
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        // Both pipes are watched together, so the child cannot get stuck on a full one while the
        // parent waits for the other.
        std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // A hang-up also leads to a read, since bytes may still be waiting; once they are taken,
        // read returns 0 and clears the flag.
        if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            readAvailable(outPipe[0], result.standardOutput, outOpen);
        }
        if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            readAvailable(errPipe[0], result.standardError, errOpen);
        }
        if (!outOpen) {
            fds[0].fd = -1;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    result.exitCode = exitCodeOf(child);
    return result;
}

ProcessResult runOnTerminal(const std::filesystem::path& program,
                            const std::vector<std::string>& arguments,
                            const ProcessOptions& options, int columns) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentVector(words);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string slaveName = ptsname(master);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // The new session has no controlling terminal, so on Linux the slave opened next becomes
        // it.
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) {
            _exit(126);
        }
        // Raw mode turns off output processing, which would otherwise deliver "\n" to the master
        // as "\r\n".
        termios mode{};
        tcgetattr(slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = 24;
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(slave);
        close(master);
        execInChild(argv, options);
    }
    // Both streams arrive in `standardOutput`, in the order written; `standardError` stays empty.
    ProcessResult result;
    // Once the child's last descriptor of the terminal is closed and its bytes are read, reading
    // the master fails (EIO).
    for (bool open = true; open;) {
        readAvailable(master, result.standardOutput, open);
    }
    close(master);
    result.exitCode = exitCodeOf(child);
    return result;
}

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // A test may have made the directory read-only; give the owner its rights back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each backspace removes one byte, never past the start of the line: "ab\b\b\bc" gives "c". A
// character of two bytes takes two backspaces.
std::string asShownOnConsole(const std::string& bytes) {
    std::string shown;
    for (const char c : bytes) {
        if (c == '\b') {
            if (!shown.empty() && shown.back() != '\n') {
                shown.pop_back();
            }
        } else {
            shown += c;
        }
    }
    return shown;
}

// Changes gtest's skip marker, so that a skip inside the child does not read as one of the outer
// test when this report is printed.
std::string childTestReport(const ProcessResult& child) {
    const std::string marker = "[  SKIPPED ]";
    std::string report = child.standardOutput + child.standardError;
    for (std::size_t at = report.find(marker); at != std::string::npos;
         at = report.find(marker, at)) {
        report.replace(at, marker.size(), "[  skipped ]");
    }
    return report;
}

}  // namespace testsupport
