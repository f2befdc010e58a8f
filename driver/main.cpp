#include <csignal>
#include <iostream>

#include "driver/Driver.h"
#include "textui/curses/CursesTerminal.h"

int main(int argc, char** argv) {
    // A full disk or a file-size limit must fail the write, not kill the editor.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return driver::Main([] { return textui::MakeCursesTerminal(std::cerr); }, argc, argv, std::cout, std::cerr);
}
