// The option data at full size: loading a 501-option catalogue, reading startup
// files of 10^3 to 10^6 lines against it, and writing the startup file. After
// the usual output comes a summary of the targets: reading grows linearly
// with the lines, and 10^6 lines take less than a second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/GeneratedCatalogue.h"
#include "edit/CatalogueFile.h"
#include "edit/StartupFile.h"
#include "options/OptionCatalogue.h"
#include "options/OptionTable.h"
#include "options/StartupFile.h"
#include "text/Text.h"

namespace {

// A save of the file of that name, located as an edit locates it.
std::optional<std::string> SaveAs(const options::OptionTable& table, const std::string& name) {
    return edit::WriteStartupFile(table, edit::LocateStartupFile(name));
}

namespace fs = std::filesystem;

constexpr int CatalogueSize = 501;
constexpr std::int64_t LineCounts[] = {1'000, 10'000, 100'000, 1'000'000};

std::string StartupFileFor(std::int64_t lines) { return "Startup" + std::to_string(lines) + ".bbs"; }

// A startup file as an operator's might grow: every line names an option of
// the catalogue at random, a number with its value, in any letter case and
// sometimes with blanks around it; one line in ten names no option at all and
// so is compared with every entry.
std::string StartupText(std::int64_t lines)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 16);
    for (std::int64_t j = 0; j < lines; ++j) {
        auto h = bench::Mix(static_cast<std::uint32_t>(j) * 2654435761U + 1);
        if (h % 10 == 0) {
            text += "OLDSETTING" + std::to_string(h % 97);
        } else {
            bench::GeneratedOption option = bench::MakeOption(static_cast<int>(h % CatalogueSize));
            std::string name = option.Name;
            if (h & 0x100) {
                for (char& c : name) c = text::AsciiLowerCase(c);
            }
            if (h & 0x200) text += "  ";
            text += name;
            if (option.Kind == '#') {
                text += ' ';
                text += std::to_string(h % 10000);
            }
            if (h & 0x400) text += " \t";
        }
        text += "\r\n";
    }
    return text;
}

// The scratch directory the benchmarks run in, with every file made before
// the first measurement.
class Workspace {
public:
    Workspace()
    {
        std::string pattern = (fs::temp_directory_path() / "vnconfig-optionbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(dir_);
        std::ofstream(options::CatalogueFileName, std::ios::binary) << bench::CatalogueText(CatalogueSize);
        for (std::int64_t lines : LineCounts)
            std::ofstream(StartupFileFor(lines), std::ios::binary) << StartupText(lines);
    }
    ~Workspace()
    {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(dir_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

private:
    fs::path dir_;
    fs::path previous_;
};

void LoadCatalogue(benchmark::State& state)
{
    for (auto _ : state) {
        {
            options::OptionTable table;
            edit::LoadOptionCatalogue(table);
            benchmark::DoNotOptimize(table.Entries.data());
        }
        // The texts of the load before are given up, as the table's room is,
        // so that each load is made in memory of the same kind.
        options::KeptTexts::ForgetAll();
    }
    state.SetItemsProcessed(state.iterations() * CatalogueSize);
}

void ReadStartup(benchmark::State& state)
{
    options::OptionTable table;
    edit::LoadOptionCatalogue(table);
    std::string name = StartupFileFor(state.range(0));
    for (auto _ : state) {
        edit::ReadStartupFile(table, name);
        benchmark::DoNotOptimize(table.Entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every option away from its default, so each gives a line; each save also
// deletes the last backup and renames the file before it, and flushes to disk.
void WriteStartup(benchmark::State& state)
{
    options::OptionTable table;
    edit::LoadOptionCatalogue(table);
    for (auto& entry : table.Entries) {
        if (entry.Kind == '#') entry.Value = 1234;
        else if (entry.Kind == 'Y') entry.Value = 0;
        else if (entry.Kind == 'N') entry.Value = 1;
    }
    const std::string name = "Written.bbs";
    std::ofstream(name, std::ios::binary) << "";
    for (auto _ : state) benchmark::DoNotOptimize(SaveAs(table, name));
    state.SetItemsProcessed(state.iterations() * CatalogueSize);
}

// Keeps the runs for the summary and shows them as the console does.
class Collector : public benchmark::ConsoleReporter {
public:
    // Plain text: the output is read in logs and pasted.
    Collector() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            std::string name = run.benchmark_name();
            const std::string suffix = "/real_time";
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
            seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Seconds() const { return seconds_; }

private:
    std::map<std::string, double> seconds_;
};

std::string Milliseconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds * 1e3);
    return text;
}

int Summary(const std::map<std::string, double>& seconds)
{
    auto find = [&](const std::string& name) -> std::optional<double> {
        auto it = seconds.find(name);
        if (it == seconds.end()) return std::nullopt;
        return it->second;
    };
    int misses = 0;
    std::cout << "\n| Figure | Time per run, ms | Against the step before | Target | Result |\n"
              << "|---|---:|---:|---|---|\n";
    if (auto load = find("LoadCatalogue/501"))
        std::cout << "| Load a 501-option catalogue | " << Milliseconds(*load) << " | - | - | - |\n";
    double before = 0;  // 0: no step before
    for (std::int64_t lines : LineCounts) {
        std::optional<double> time = find("ReadStartup/" + std::to_string(lines));
        if (!time) {
            std::cout << "| Read " << lines << " startup lines, 501 options | not run | - | - | n/a |\n";
            before = 0;
            continue;
        }
        std::string growth = "-";
        std::string target = "-";
        std::string result = "-";
        if (before > 0) {
            double ratio = *time / before;
            char text[32];
            std::snprintf(text, sizeof text, "%.2fx", ratio);
            growth = text;
            target = "<= 12x";
            result = ratio <= 12 ? "PASS" : "MISS";
        }
        if (lines == 1'000'000) {
            target = target == "-" ? "< 1000 ms" : target + ", < 1000 ms";
            result = *time < 1.0 && result != "MISS" ? "PASS" : "MISS";
        }
        if (result == "MISS") ++misses;
        std::cout << "| Read " << lines << " startup lines, 501 options | " << Milliseconds(*time) << " | " << growth
                  << " | " << target << " | " << result << " |\n";
        before = *time;
    }
    if (auto write = find("WriteStartup/501"))
        std::cout << "| Write the startup file, 501 lines (backup, flush) | " << Milliseconds(*write)
                  << " | - | - | - |\n";
    std::cout << "\n" << (misses == 0 ? "Every target met." : std::to_string(misses) + " target(s) missed.") << "\n";
    return misses;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    Workspace workspace;
    benchmark::RegisterBenchmark("LoadCatalogue/501", LoadCatalogue)->Unit(benchmark::kMillisecond);
    auto* read = benchmark::RegisterBenchmark("ReadStartup", ReadStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (std::int64_t lines : LineCounts) read->Arg(lines);
    benchmark::RegisterBenchmark("WriteStartup/501", WriteStartup)->Unit(benchmark::kMillisecond)->UseRealTime();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    Summary(collector.Seconds());
    benchmark::Shutdown();
    return 0;
}
