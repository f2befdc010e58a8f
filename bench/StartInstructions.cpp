// Instructions the editor runs from its start to its end when the first key
// is ESC, counted by callgrind in an 80x25 pty: a figure that, unlike the
// time, holds on a loaded machine.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "tests/support/PtyTerminal.h"

namespace fs = std::filesystem;

namespace {

// The total of the "summary:" line of a callgrind output file.
long long InstructionsIn(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with start position 0 can match only at the beginning of the line, so this is a
        // prefix test. The 8 is the length of "summary:", and stoll skips the blanks that follow:
        // "summary: 1052345" gives 1052345.
        if (line.rfind("summary:", 0) == 0) return std::stoll(line.substr(8));
    }
    return -1;
}

// Makes a scratch directory with a catalogue of the given size, starts the editor under valgrind
// there, waits for the first page, sends ESC and reads the count once the process has ended. A
// failed mkdtemp or an exit code other than 0 throws, and main then stops with 1.
long long CountStart(const fs::path& vnconfig, int options) {
    std::string pattern = (fs::temp_directory_path() / "vnconfig-callgrind-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path dir = pattern;
    std::ofstream(dir / "Vnconfig.dat", std::ios::binary) << bench::CatalogueText(options);
    const fs::path out = dir / "callgrind.out";

    support::StartOptions start;
    // The output file is named in full because callgrind's default name carries the process
    // number, which InstructionsIn could not know beforehand.
    start.Argv = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.string(), vnconfig.string()};
    start.WorkingDirectory = dir;
    start.Environment["LANG"] = "C.UTF-8";
    long long count = -1;
    {
        support::PtyTerminal term(start);
        // Rounds up to whole pages of 14: 40 options give 53 / 14 = 3 pages, 501 give 514 / 14 =
        // 36.
        const int pages = (options + 13) / 14;
        // The ESC goes out after the first page has appeared, so the count takes in the drawing of
        // it. The minute of patience allows for how slowly a program runs under valgrind.
        term.WaitForText("Page 1/" + std::to_string(pages), std::chrono::seconds(60));
        term.Send("\x1B");
        const support::ExitStatus status = term.WaitForExit(std::chrono::seconds(60));
        if (!status.IsExitCode(0)) throw std::runtime_error("the editor ended with " + status.Describe());
        // Must come after WaitForExit: callgrind writes its totals when the program ends.
        count = InstructionsIn(out);
    }
    fs::remove_all(dir);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path vnconfig;
#ifdef VNCONFIG_BINARY
    vnconfig = VNCONFIG_BINARY;
#endif
    std::vector<int> sizes = {40, 168, 501};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--vnconfig") {
            vnconfig = argv[i + 1];
        } else if (arg == "--sizes") {
            sizes.clear();
            std::stringstream list(argv[i + 1]);
            std::string item;
            while (std::getline(list, item, ',')) sizes.push_back(std::stoi(item));
        }
    }
    if (vnconfig.empty() || !fs::exists(vnconfig)) {
        std::cerr << "start_instructions: no program at \"" << vnconfig.string() << "\" (build vnconfig first)\n";
        return 1;
    }
    std::cout << "| Options | Instructions, start to ESC (callgrind) | Target |\n|---:|---:|---|\n";
    int misses = 0;
    for (const int options : sizes) {
        try {
            const long long count = CountStart(vnconfig, options);
            // The targets: 1.1 M at 168 options, 1.3 M at 501.
            const long long bound = options == 168 ? 1'100'000 : options == 501 ? 1'300'000 : 0;
            // A bound of 0 marks a size without a target; it is shown as "-" and cannot miss.
            if (bound > 0 && count > bound) ++misses;
            // Integer division gives the millions with one decimal: 1'100'000 / 100'000 is 11, and
            // 11 / 10 and 11 % 10 give "1.1".
            const std::string shown = bound > 0 ? "<= " + std::to_string(bound / 100'000 / 10) + "." +
                                                      std::to_string(bound / 100'000 % 10) + " M: " +
                                                      (count <= bound ? "PASS" : "MISS")
                                                : "-";
            std::cout << "| " << options << " | " << count << " | " << shown << " |\n";
        } catch (const std::exception& e) {
            std::cerr << "start_instructions: " << options << " options: " << e.what() << "\n";
            return 1;
        }
    }
    std::cout << "\n" << (misses == 0 ? "Every target met." : "The instruction target was missed.") << "\n";
    return 0;
}
