// A keypad for the desktop: plays the display's power-management microcontroller on a
// pseudo-terminal, answers its heartbeat, and turns keys typed in this terminal into the
// microcontroller's key reports ("KB" and the bit mask of the keys held down).
//
// Usage: zelvo-keypad --device <path> [--log <file>] [-- <display command> [args...]]
//   --device  where the display looks for its serial port; made a link to the terminal
//   --log     the display's output goes here instead of this terminal
//   The display command runs as a child; the keypad ends with it.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bits of the key report, as the board's keypad sets them.
enum Key : int { Page = 1, Up = 2, Down = 4, Menu = 8, Lighting = 16 };

// A tap holds the key for 120 ms and then sends the release, so the display sees a short press
// rather than a report of zero length.
constexpr int kTapMs = 120;
constexpr int kHoldMs = 2500; // past the first repeat and the lighting key's long press
constexpr int kChordMs = 600; // past the key-lock chord's 200 ms
constexpr int kResetHoldMs = 10500; // past the 10 s two-key hold
constexpr int kHeartbeatMs = 1000;

const char *const kKeyMap = R"(Keypad:
  p  Tab          page key
  u  Up arrow     up key
  d  Down arrow   down key
  m  Enter        menu key
  l               lighting key
  U  D            up / down held 2.5 s (repeats)
  L               lighting held 2.5 s (screensaver, leaves the menu)
  k               up and down together (key lock on / off)
  r               page and menu held 10.5 s (keypad reset)
  q  Ctrl-C       quit
In portrait the display turns the keys with its screen, as its key strip shows them:
  u, U and the Up arrow then act as down (the menu highlight moves down the list),
  d, D and the Down arrow as up.
)";

// The sender uses afterMs when it pops the report before this one. That popping sets the deadline
// for this one, so the delay of the first report in an empty queue is never read.
struct Report
{
    int afterMs; // after the report before it
    int mask;
};

// This flag is set by onSignal and by typing q or Ctrl-C. The main loop tests it on each pass, and
// volatile sig_atomic_t keeps the write from the handler visible there.
volatile sig_atomic_t stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

// Short writes are resumed where they stopped and EINTR is retried; any other error stops the loop
// and returns false.
bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(written);
    }
    return true;
}

// A press of `mask` held for `ms`, then every key let go.
void press(std::deque<Report> &queue, int mask, int ms)
{
    // The press report has no delay, so it goes out right after the report queued before it. The
    // release follows ms later: for 'r' that is "KB9" then "KB0" 10.5 s on.
    queue.push_back({ 0, mask });
    queue.push_back({ ms, 0 });
}

// Maps one typed key (escape sequences already turned into letters) to key reports.
bool typed(char c, std::deque<Report> &queue)
{
    // Returns true only when it queued reports, which is what main uses to decide whether to start
    // the sender. Enter can arrive as '\r' or '\n' depending on the terminal's input flags, so
    // both mean the menu key.
    switch (c) {
    case 'p':
    case '\t':
        press(queue, Page, kTapMs);
        return true;
    case 'u':
        press(queue, Up, kTapMs);
        return true;
    case 'd':
        press(queue, Down, kTapMs);
        return true;
    case 'm':
    case '\r':
    case '\n':
        press(queue, Menu, kTapMs);
        return true;
    case 'l':
        press(queue, Lighting, kTapMs);
        return true;
    case 'U':
        press(queue, Up, kHoldMs);
        return true;
    case 'D':
        press(queue, Down, kHoldMs);
        return true;
    case 'L':
        press(queue, Lighting, kHoldMs);
        return true;
    // Up and Down together give mask 6, so the line sent is "KB6", held for 600 ms.
    case 'k':
        press(queue, Up | Down, kChordMs);
        return true;
    case 'r':
        press(queue, Page | Menu, kResetHoldMs);
        return true;
    default:
        return false;
    }
}

// Puts stdin into non-canonical, unechoed input for as long as it lives, so each key can be read
// the moment it is typed. ISIG stays set, so Ctrl-C still raises SIGINT and reaches onSignal.
class Terminal
{
public:
    Terminal()
    {
        // When stdin is not a terminal, or its settings cannot be read, nothing changes and active
        // stays false.
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved) != 0)
            return;
        termios raw = saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        // With VMIN 1 and VTIME 0, a read returns as soon as one byte is there.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~Terminal()
    {
        // Only settings this object changed are put back.
        if (active)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    // Copying is deleted so that only one object restores the saved settings.
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

private:
    termios saved {};
    bool active = false;
};

int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s --device <path> [--log <file>] [-- <command> [args...]]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string device;
    std::string logFile;
    std::vector<char *> command;
    // An unknown option, or --device or --log with no value after it, ends in usage. Everything
    // after "--" belongs to the command, including words that look like options.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--device" && i + 1 < argc) {
            device = argv[++i];
        } else if (arg == "--log" && i + 1 < argc) {
            logFile = argv[++i];
        } else if (arg == "--") {
            for (++i; i < argc; ++i)
                command.push_back(argv[i]);
        } else {
            return usage(argv[0]);
        }
    }
    if (device.empty())
        return usage(argv[0]);
    // execvp needs a null-terminated argv. After this, a size above 1 means a command was given.
    command.push_back(nullptr);

    // The pty is made raw so that "HB\r\n" and the key reports reach the display byte for byte,
    // with no echo or line translation.
    termios raw {};
    ::cfmakeraw(&raw);
    int master = -1;
    int slave = -1;
    char slaveName[128] = {};
    if (::openpty(&master, &slave, slaveName, &raw, nullptr) < 0) {
        std::perror("zelvo-keypad: openpty");
        return 1;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    // The display's serial path becomes a link to this terminal; nothing but an old link
    // is ever replaced.
    struct stat existing
    {
    };
    // lstat looks at the path itself, so a link is recognised as a link even when its target is
    // gone.
    if (::lstat(device.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            std::fprintf(stderr, "zelvo-keypad: %s exists and is not a link; left alone\n",
                         device.c_str());
            return 1;
        }
        ::unlink(device.c_str());
    }
    // The link points at the pty's slave, so opening the device path opens this keypad's terminal.
    if (::symlink(slaveName, device.c_str()) != 0) {
        std::fprintf(stderr, "zelvo-keypad: cannot link %s: %s\n", device.c_str(),
                     std::strerror(errno));
        return 1;
    }

    // SIGINT and SIGTERM only end the loop, so the terminal is restored, the child stopped and the
    // link removed. With SIGPIPE ignored, a failed write returns an error rather than ending the
    // program.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    // Without a command, child stays -1 and the loop runs until q, Ctrl-C or a signal.
    pid_t child = -1;
    if (command.size() > 1) {
        child = ::fork();
        // In the child, output goes to the log when it opens, otherwise to this terminal. Stdin
        // comes from /dev/null, so only the keypad reads keystrokes. The pty descriptors close on
        // exec.
        if (child == 0) {
            if (!logFile.empty()) {
                const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (log >= 0) {
                    ::dup2(log, STDOUT_FILENO);
                    ::dup2(log, STDERR_FILENO);
                    ::close(log);
                }
            }
            const int null = ::open("/dev/null", O_RDONLY);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::close(null);
            }
            ::execvp(command[0], command.data());
            // This line is reached only when execvp fails. The 127 comes back through waitpid as
            // the keypad's own exit code.
            std::perror("zelvo-keypad: exec");
            ::_exit(127);
        }
        if (child < 0) {
            std::perror("zelvo-keypad: fork");
            ::unlink(device.c_str());
            return 1;
        }
    }

    // Holds the child's exit status, or 1 if a signal ended it; it stays 0 when there is no child
    // or the user quits.
    int exitCode = 0;
    {
        // The Terminal is scoped to this block, so the terminal is restored before the child is
        // stopped and the link removed.
        Terminal terminal;
        std::fputs(kKeyMap, stdout);
        std::fflush(stdout);

        std::deque<Report> queue;
        // Both deadlines start at now, so the first heartbeat goes out on the first pass.
        auto nextReport = Clock::now();
        auto nextHeartbeat = Clock::now();
        std::string fromDisplay;
        std::string escape;
        bool inputOpen = true;
        // Makes sure the notice about a heartbeat answer is printed only for the first "WD".
        bool answered = false;

        while (!stopRequested) {
            if (child > 0) {
                int status = 0;
                // The child is polled with WNOHANG on every pass. Because of the 200 ms cap on
                // poll, its exit is noticed within about that time.
                if (::waitpid(child, &status, WNOHANG) == child) {
                    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
                    child = -1;
                    break;
                }
            }
            const auto now = Clock::now();
            // The next heartbeat is counted from this pass rather than from the missed deadline,
            // so a late pass sends one heartbeat, not a burst.
            if (now >= nextHeartbeat) {
                writeAll(master, "HB\r\n");
                nextHeartbeat = now + std::chrono::milliseconds(kHeartbeatMs);
            }
            // Every report that is due goes out now. For example, after "KB4" with an empty queue
            // before it, the next deadline is now plus 120 ms. A press queued behind a release has
            // delay 0, so it is sent in the same pass.
            while (!queue.empty() && now >= nextReport) {
                const Report report = queue.front();
                queue.pop_front();
                writeAll(master, "KB" + std::to_string(report.mask) + "\r\n");
                if (!queue.empty())
                    nextReport = now + std::chrono::milliseconds(queue.front().afterMs);
            }

            // The wake-up is the nearer of the heartbeat and the next report. For example,
            // heartbeat in 700 ms and report in 120 ms gives a 120 ms timeout; 900 ms is capped at
            // 200; a deadline already past gives 0.
            auto wake = nextHeartbeat;
            if (!queue.empty())
                wake = std::min(wake, nextReport);
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
            // Short enough to notice the display ending.
            const int timeout = int(std::clamp<long long>(waitMs.count(), 0, 200));

            pollfd fds[2]
                = { { master, POLLIN, 0 }, { STDIN_FILENO, short(inputOpen ? POLLIN : 0), 0 } };
            if (::poll(fds, 2, timeout) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Lines end at either CR or LF, so "\r\n" also produces an empty line, which matches
            // nothing.
            if (fds[0].revents & POLLIN) {
                char buffer[512];
                const ssize_t got = ::read(master, buffer, sizeof buffer);
                if (got > 0) {
                    fromDisplay.append(buffer, size_t(got));
                    size_t end;
                    while ((end = fromDisplay.find_first_of("\r\n")) != std::string::npos) {
                        const std::string line = fromDisplay.substr(0, end);
                        fromDisplay.erase(0, end + 1);
                        // "V" is answered with two version lines; "WD" only prints a notice.
                        if (line == "V") {
                            writeAll(master, "MV1.00\r\nBV1.00\r\n");
                        } else if (line == "WD" && !answered) {
                            answered = true;
                            std::fputs("The display answers the heartbeat.\n", stdout);
                            std::fflush(stdout);
                        }
                    }
                    // A display that never ends its lines does not grow this.
                    if (fromDisplay.size() > 4096)
                        fromDisplay.clear();
                }
            } else if (fds[0].revents) {
                // The display has closed its end for now.
                ::usleep(10000);
            }
            // POLLHUP is included so that end of input reaches the read below, returns 0 and
            // closes input.
            if (fds[1].revents & (POLLIN | POLLHUP)) {
                char buffer[64];
                const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (got <= 0) {
                    inputOpen = false; // end of input: the display runs on
                    continue;
                }
                // The escape state is kept across reads, so an arrow key split between two reads
                // is still recognised. Any other sequence is dropped once it reaches three bytes.
                for (ssize_t i = 0; i < got; ++i) {
                    const char c = buffer[i];
                    // Arrow keys arrive as ESC [ A and ESC [ B.
                    if (!escape.empty() || c == '\x1b') {
                        escape += c;
                        if (escape == "\x1b[A" || escape == "\x1bOA") {
                            typed('u', queue);
                            escape.clear();
                        } else if (escape == "\x1b[B" || escape == "\x1bOB") {
                            typed('d', queue);
                            escape.clear();
                        } else if (escape.size() >= 3) {
                            escape.clear();
                        }
                        continue;
                    }
                    // The break drops the rest of this buffer, and the loop then ends at its test.
                    if (c == 'q' || c == '\x03') {
                        stopRequested = 1;
                        break;
                    }
                    // A queue size of 2 means it was empty before this key, so its press goes out
                    // now. Otherwise the press waits behind the reports already queued.
                    if (typed(c, queue) && queue.size() == 2)
                        nextReport = Clock::now();
                }
            }
        }
    }

    // The child is asked to stop with SIGTERM and polled 50 times 100 ms, about 5 s, then killed
    // and reaped.
    if (child > 0) {
        ::kill(child, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
            ::usleep(100000);
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
    ::unlink(device.c_str());
    ::close(slave);
    ::close(master);
    return exitCode;
}
