#include "textui/curses/TerminalDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace textui {

namespace {

// Polls in slices of 20 ms, so a stalled terminal can hold it about one slice beyond the deadline.
bool WriteWithin(int fd, std::string_view data, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::size_t done = 0;
    while (done < data.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        } else {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 20);
        }
    }
    return done == data.size();
}

}  // namespace

int OpenTerminal(termios& modes) {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    // Its modes are there only for a terminal (ENOTTY otherwise, as isatty says).
    if (tcgetattr(fd, &modes) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

termios RawModes(const termios& modes) {
    termios raw = modes;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;  // Ctrl+C, Ctrl+Z and Ctrl+\ stay signals
    // ... that leave what was written in the queue: a screen the terminal has
    // not shown yet still reaches it, and the writer's account of it holds.
    raw.c_lflag |= NOFLSH;
    // The writer's bytes go out as they are: it ends its lines by CR LF
    // itself, and a terminal's own output processing (LF to CR LF, CR to LF,
    // upper case) would move what it placed, besides cutting each write at
    // every line end.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

WriteOutcome WriteToTerminal(int fd, std::string_view data, const SignalGuard& signals) {
    // A Ctrl+C waits this long for a terminal that takes nothing: where it
    // takes something the "^C" still reaches the screen.
    constexpr timespec BreakWait{0, 200 * 1000 * 1000};
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A stalled link: only a signal (come already, or while waiting) stops the wait.
            const FlagSignalsHeld held;
            if (signals.EndSignal() != 0) return WriteOutcome::Stopped;
            const bool breaking = signals.BreakRequested();
            pollfd out{fd, POLLOUT, 0};
            const int ready = ppoll(&out, 1, breaking ? &BreakWait : nullptr, held.Open());
            if (ready == 0 && breaking) return WriteOutcome::Stopped;
            if (ready < 0 && errno != EINTR) return WriteOutcome::Failed;
            continue;
        }
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

void WriteWhileEnding(int fd, std::string_view data, bool stalled) {
    if (!stalled && WriteWithin(fd, data, std::chrono::milliseconds(200))) return;
    // The screen output it never took goes, so that the way back gets through.
    tcflush(fd, TCOFLUSH);
    WriteWithin(fd, data, std::chrono::milliseconds(200));
}

}  // namespace textui
