#include <unistd.h>

#include <csignal>

#include "driver/Driver.h"
#include "textui/curses/CursesTerminal.h"

int main(int argc, char** argv) {
    // A full disk or a file-size limit must fail the write, not kill the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    text::DescriptorSink out(STDOUT_FILENO);
    text::DescriptorSink err(STDERR_FILENO);
    return driver::Main([&err] { return textui::MakeCursesTerminal(err); }, argc, argv, out, err);
}
