// Throughput and peak memory of an analysis run over large captures, measured against a
// floor: the same 128-byte reads of the input (twice) and 128-byte writes of the same
// number of output bytes, done with plain read(2) and write(2).
//
//   analysis_bench [--size MB]... [--reps N] [--dir DIR]
//   analysis_bench --generate FILE MB
//
// Captures are generated once into DIR and reused. Each size is measured in a fresh child
// process, so its peak resident size belongs to that size alone.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Analysis.h"
#include "CaptureGenerator.h"
#include "ExtractionSettings.h"
#include "InOutError.h"
#include "ProgressReporter.h"

namespace {

constexpr uint64_t kMegabyte = 1000 * 1000;
constexpr size_t kBlock = 128;  // the text layer's buffer
const char* const kOutputs[] = {"REGISTR.TXT", "UE_RAM.NVR", "UE_RAM.TXT", "floor.out"};

// Best wall-clock and best processor (user + system) times; on a shared machine the
// processor times compare the two fairer.
struct Measurement {
    double analysisSeconds = 0;
    double floorSeconds = 0;
    double analysisCpu = 0;
    double floorCpu = 0;
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    long peakRssKb = 0;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "analysis_bench: %s\n", what.c_str());
    std::exit(1);
}

uint64_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Wall-clock and processor time of this process, in seconds.
struct Clock {
    double wall, cpu;
    static Clock Now() {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                seconds(usage.ru_utime) + seconds(usage.ru_stime)};
    }
    Clock operator-(const Clock& o) const { return {wall - o.wall, cpu - o.cpu}; }
};

void KeepBest(double& best, double value, bool first) { best = first ? value : std::min(best, value); }

void RemoveOutputs() {
    for (const char* name : kOutputs) unlink(name);
}

// The least a run must do: two passes of 128-byte reads and the output in 128-byte writes.
void Floor(const std::string& input, uint64_t outputBytes) {
    char buffer[kBlock];
    for (int pass = 0; pass < 2; ++pass) {
        const int fd = open(input.c_str(), O_RDONLY);
        if (fd < 0) Fail("cannot open " + input);
        while (read(fd, buffer, kBlock) > 0) {
        }
        close(fd);
    }
    std::memset(buffer, '-', kBlock);
    const int out = open("floor.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) Fail("cannot create floor.out");
    for (uint64_t left = outputBytes; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kBlock));
        if (write(out, buffer, n) != static_cast<ssize_t>(n)) Fail("write failed");
        left -= n;
    }
    close(out);
}

// Runs in the child: the best of `reps` analysis runs and floors, taken in turns.
Measurement Measure(const std::string& input, int reps) {
    Measurement m;
    m.inputBytes = FileSize(input);
    const xkt::ExtractionSettings settings = xkt::ExtractionSettings::Defaults();
    xkt::NullProgressReporter progress;
    for (int rep = 0; rep < reps; ++rep) {
        RemoveOutputs();
        Clock start = Clock::Now();
        try {
            xkt::RunAnalysis(input, settings, progress);
        } catch (const xkt::EInOutError& e) {
            Fail(std::string("analysis failed: ") + e.what());
        }
        const Clock analysis = Clock::Now() - start;
        uint64_t outputBytes = 0;
        for (const char* name : kOutputs) outputBytes += FileSize(name);
        m.outputBytes = outputBytes;

        start = Clock::Now();
        Floor(input, outputBytes);
        const Clock floor = Clock::Now() - start;

        KeepBest(m.analysisSeconds, analysis.wall, rep == 0);
        KeepBest(m.analysisCpu, analysis.cpu, rep == 0);
        KeepBest(m.floorSeconds, floor.wall, rep == 0);
        KeepBest(m.floorCpu, floor.cpu, rep == 0);
    }
    RemoveOutputs();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    m.peakRssKb = usage.ru_maxrss;
    return m;
}

int ChildMain(const std::string& input, int reps, int resultFd, const std::string& workDir) {
    if (chdir(workDir.c_str()) != 0) Fail("cannot enter " + workDir);
    const Measurement m = Measure(input, reps);
    dprintf(resultFd, "%.9f %.9f %.9f %.9f %llu %llu %ld\n", m.analysisSeconds, m.floorSeconds,
            m.analysisCpu, m.floorCpu,
            static_cast<unsigned long long>(m.inputBytes), static_cast<unsigned long long>(m.outputBytes),
            m.peakRssKb);
    return 0;
}

// Starts this program again as a child that measures one capture, and reads its result.
Measurement MeasureInChild(const std::string& input, int reps, const std::string& workDir) {
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        close(fds[0]);
        const std::string repsText = std::to_string(reps), fdText = std::to_string(fds[1]);
        execl("/proc/self/exe", "analysis_bench", "--child", input.c_str(), repsText.c_str(), fdText.c_str(),
              workDir.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("measuring " + input + " failed");

    Measurement m;
    unsigned long long in = 0, out = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %llu %llu %ld", &m.analysisSeconds, &m.floorSeconds,
                    &m.analysisCpu, &m.floorCpu, &in, &out, &m.peakRssKb) != 7)
        Fail("unreadable result: " + text);
    m.inputBytes = in;
    m.outputBytes = out;
    return m;
}

// The capture of `megabytes` in `dir`, generated unless an earlier run left it there.
std::string EnsureCapture(const std::string& dir, uint64_t megabytes) {
    const std::string path = dir + "/capture-" + std::to_string(megabytes) + "MB.xkt";
    if (FileSize(path) >= megabytes * kMegabyte && megabytes > 0) return path;
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    const std::string part = path + ".part";
    try {
        xkt::bench::GenerateCapture(part, megabytes * kMegabyte);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (rename(part.c_str(), path.c_str()) != 0) Fail("cannot rename " + part);
    return path;
}

std::string DefaultDir() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/xkt-bench";
}

void Usage() {
    std::fprintf(stderr,
                 "usage: analysis_bench [--size MB]... [--reps N] [--dir DIR]\n"
                 "       analysis_bench --generate FILE MB\n"
                 "  --size MB   capture size in megabytes (10^6 bytes); repeatable; default 100 and 1000\n"
                 "  --reps N    repetitions per size, the best one counts; default 3\n"
                 "  --dir DIR   folder for the captures, kept between runs; default %s\n",
                 DefaultDir().c_str());
    std::exit(2);
}

uint64_t PositiveNumber(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || value == 0) Usage();
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "--child")
        return ChildMain(args[1], static_cast<int>(PositiveNumber(args[2].c_str())),
                         static_cast<int>(std::strtol(args[3].c_str(), nullptr, 10)), args[4]);
    if (!args.empty() && args[0] == "--generate") {
        if (args.size() != 3) Usage();
        const auto stats = xkt::bench::GenerateCapture(args[1], PositiveNumber(args[2].c_str()) * kMegabyte);
        std::printf("%s: %llu bytes, %llu lines, %llu register listings, %llu NV RAM dumps, "
                    "%llu NV RAM text listings\n",
                    args[1].c_str(), static_cast<unsigned long long>(stats.bytes),
                    static_cast<unsigned long long>(stats.lines),
                    static_cast<unsigned long long>(stats.registerListings),
                    static_cast<unsigned long long>(stats.nvRamDumps),
                    static_cast<unsigned long long>(stats.nvRamTextListings));
        return 0;
    }

    std::vector<uint64_t> sizes;
    int reps = 3;
    std::string dir = DefaultDir();
    for (size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) Usage();
        if (args[i] == "--size")
            sizes.push_back(PositiveNumber(args[++i].c_str()));
        else if (args[i] == "--reps")
            reps = static_cast<int>(PositiveNumber(args[++i].c_str()));
        else if (args[i] == "--dir")
            dir = args[++i];
        else
            Usage();
    }
    if (sizes.empty()) sizes = {100, 1000};
    mkdir(dir.c_str(), 0755);
    std::string workDir = dir + "/work-XXXXXX";
    if (!mkdtemp(workDir.data())) Fail("cannot create a folder in " + dir);

    std::printf("best of %d; floor = the same 128-byte reads (two passes) and writes with read(2)/write(2);\n"
                "wall = elapsed time, cpu = user + system time of the process\n",
                reps);
    std::printf("%10s %12s %16s %8s %16s %7s %7s %12s\n", "input", "output", "analysis wall/cpu", "MB/s",
                "floor wall/cpu", "ratio", "(cpu)", "peak RSS");
    long smallestRss = -1, largestRss = -1;
    for (uint64_t megabytes : sizes) {
        const std::string capture = EnsureCapture(dir, megabytes);
        const Measurement m = MeasureInChild(capture, reps, workDir);
        std::printf("%7.1f MB %9.1f MB %7.3f/%7.3f s %8.1f %7.3f/%7.3f s %7.2f %7.2f %9.1f MB\n",
                    m.inputBytes / 1e6, m.outputBytes / 1e6, m.analysisSeconds, m.analysisCpu,
                    m.inputBytes / 1e6 / m.analysisSeconds, m.floorSeconds, m.floorCpu,
                    m.analysisSeconds / m.floorSeconds, m.analysisCpu / m.floorCpu, m.peakRssKb / 1024.0);
        std::fflush(stdout);
        if (smallestRss < 0) smallestRss = m.peakRssKb;
        largestRss = m.peakRssKb;
    }
    if (sizes.size() > 1)
        std::printf("peak RSS from the first size to the last: %+ld KB (each size in its own process)\n",
                    largestRss - smallestRss);
    rmdir(workDir.c_str());
    return 0;
}
