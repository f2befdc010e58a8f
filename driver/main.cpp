#include <unistd.h>

#include <csignal>

#include "driver/Driver.h"
#include "textui/curses/CursesTerminal.h"
#include "textui/curses/SignalFlags.h"
#include "textui/curses/TerminalLookup.h"

namespace {

// A terminal whose character set is not UTF-8 would take the bytes of some
// UTF-8 letters as controls; a pipe or a file gets UTF-8 in every locale.
// The locale is asked first (once, and the terminal's set-up asks it too):
// under UTF-8 neither stream needs looking at.
struct StreamForms {
    text::TextForm Out = text::TextForm::Utf8;
    text::TextForm Err = text::TextForm::Utf8;
};

StreamForms FormsOfStreams() {
    if (textui::LocaleCharset() == textui::OutputCharset::Utf8) return {};
    const bool outTerminal = isatty(STDOUT_FILENO) != 0;
    const bool errTerminal = isatty(STDERR_FILENO) != 0;
    if (!outTerminal && !errTerminal) return {};
    const auto form = [](bool terminal) { return terminal ? text::TextForm::Escaped : text::TextForm::Utf8; };
    return {form(outTerminal), form(errTerminal)};
}

}  // namespace

int main(int argc, char** argv) {
    // A full disk or a file-size limit must fail the write, not kill the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    driver::EndAsOutOfMemoryWhenTerminated(textui::GiveTerminalBackAtCrash);
    const StreamForms forms = FormsOfStreams();
    text::DescriptorSink out(STDOUT_FILENO, forms.Out);
    text::DescriptorSink err(STDERR_FILENO, forms.Err);
    return driver::Main([&err] { return textui::MakeCursesTerminal(err); }, argc, argv, out, err);
}
