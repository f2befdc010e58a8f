#include <unistd.h>

#include <csignal>

#include "driver/Driver.h"
#include "textui/curses/CursesTerminal.h"
#include "textui/curses/TerminalLookup.h"

namespace {

// A terminal whose character set is not UTF-8 would take the bytes of some
// UTF-8 letters as controls; a pipe or a file gets UTF-8 in every locale.
text::TextForm FormFor(int fd) {
    return isatty(fd) && textui::LocaleCharset() != textui::OutputCharset::Utf8 ? text::TextForm::Escaped
                                                                                : text::TextForm::Utf8;
}

}  // namespace

int main(int argc, char** argv) {
    // A full disk or a file-size limit must fail the write, not kill the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    text::DescriptorSink out(STDOUT_FILENO, FormFor(STDOUT_FILENO));
    text::DescriptorSink err(STDERR_FILENO, FormFor(STDERR_FILENO));
    return driver::Main([&err] { return textui::MakeCursesTerminal(err); }, argc, argv, out, err);
}
