// Throughput and peak memory of an analysis run over large captures, measured against a
// floor: the same system reads and writes as the run, done with plain read(2) and
// write(2) and without its per-section opens. The floor reads the input twice in 128-byte
// reads, and writes each output file as the run did: every section (its bytes found in
// the run's output, up to and including its separator line) as full 128-byte blocks and
// one last part-filled block, but with each output file opened only once. Its writes are
// spread over the second pass, as the run's buffers make them; a sequential floor, with
// the writes after the reads, is shown beside it. The per-section cost of the opens is
// measured on its own (open/section).
//
//   analysis_bench [--size MB]... [--reps N] [--dir DIR]
//   analysis_bench --generate FILE MB
//
// Captures are generated once into DIR and reused. Each size is measured in a fresh child
// process, so its peak resident size belongs to that size alone.
#include <fcntl.h>
#include <malloc.h>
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
#include "LineFile.h"
#include "ProgressReporter.h"

namespace {

constexpr uint64_t kMegabyte = 1000 * 1000;
constexpr size_t kBlock = 128;  // the text layer's buffer
const char* const kOutputs[] = {"REGISTR.TXT", "UE_RAM.NVR", "UE_RAM.TXT"};

// Best wall-clock and best processor (user + system) times; on a shared machine the
// processor times compare the two fairer.
struct Measurement {
    double analysisSeconds = 0;
    double floorSeconds = 0;
    double analysisCpu = 0;
    double floorCpu = 0;
    double analysisUser = 0;  // the user part of the processor time
    double floorUser = 0;
    double sequentialFloorSeconds = 0;  // the floor with its writes after its reads
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    uint64_t sections = 0;
    double sectionOpenSeconds = 0;  // one section's open and close by the text layer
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
    double wall, cpu, user;
    static Clock Now() {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_utime)};
    }
    Clock operator-(const Clock& o) const { return {wall - o.wall, cpu - o.cpu, user - o.user}; }
};

void KeepBest(double& best, double value, bool first) { best = first ? value : std::min(best, value); }

void RemoveOutputs() {
    for (const char* name : kOutputs) unlink(name);
}

// The byte length of every section in one output file of the run, read in small pieces. A
// completed section ends with the separator line and its CR LF; a section that the input's
// end left open ends at the end of the file.
std::vector<uint64_t> SectionLengths(const std::string& path) {
    std::vector<uint64_t> lengths;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return lengths;  // no section of this channel
    const int hyphens = static_cast<int>(xkt::SectionSeparator.size());
    // 0 to `hyphens`: the hyphens seen since a line began; then CR, then LF; -1: elsewhere.
    const int sawCr = hyphens + 1;
    int state = 0;
    uint64_t offset = 0, sectionStart = 0;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t i = 0; i < n; ++i, ++offset) {
            const char c = buffer[i];
            if (c == '\n') {
                if (state == sawCr) {
                    lengths.push_back(offset + 1 - sectionStart);
                    sectionStart = offset + 1;
                }
                state = 0;
            } else if (state >= 0 && state < hyphens) {
                state = c == '-' ? state + 1 : -1;
            } else if (state == hyphens) {
                state = c == '\r' ? sawCr : -1;
            } else {
                state = -1;
            }
        }
    }
    close(fd);
    if (offset > sectionStart) lengths.push_back(offset - sectionStart);
    return lengths;
}

// The peak resident size of this process since the last ResetPeakRss, in kilobytes. Where
// the peak cannot be reset, the peak of the whole process.
bool ResetPeakRss() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

long PeakRssKb() {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = -1;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
        std::fclose(status);
        if (kb >= 0) return kb;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The writes the run made to one output file, replayed in order: per section, its full
// 128-byte blocks and then one write of the rest.
class OutputReplay {
public:
    OutputReplay(const char* name, const std::vector<uint64_t>& sections) : sections_(sections) {
        for (const uint64_t length : sections) writes_ += (length + kBlock - 1) / kBlock;
        if (writes_ == 0) return;
        fd_ = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd_ < 0) Fail(std::string("cannot create ") + name);
        left_ = sections_.front();
    }
    ~OutputReplay() {
        if (fd_ >= 0) close(fd_);
    }
    uint64_t writes() const { return writes_; }
    uint64_t done() const { return done_; }

    // The next write of the run.
    void WriteNext(const char* bytes) {
        while (left_ == 0) left_ = sections_[++section_];
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, kBlock));
        if (write(fd_, bytes, n) != static_cast<ssize_t>(n)) Fail("write failed");
        left_ -= n;
        ++done_;
    }

private:
    const std::vector<uint64_t>& sections_;
    uint64_t writes_ = 0, done_ = 0;
    size_t section_ = 0;
    uint64_t left_ = 0;  // bytes of the current section not yet written
    int fd_ = -1;
};

// The least a run must do: two passes of 128-byte reads of the input, and the run's writes
// to each output file (see OutputReplay), each file opened once. As in the run, whose
// buffers allow no other way, the writes go along with the second pass: after each read,
// every file has received its share of the writes in proportion to the reads done. With
// `interleaved` false the writes follow the reads instead, file after file.
void Floor(const std::string& input, uint64_t inputBytes, const std::vector<std::vector<uint64_t>>& sections,
           bool interleaved) {
    char buffer[kBlock];
    const int fd = open(input.c_str(), O_RDONLY);
    if (fd < 0) Fail("cannot open " + input);
    while (read(fd, buffer, kBlock) > 0) {
    }
    close(fd);

    std::vector<OutputReplay> outputs;
    outputs.reserve(sections.size());
    for (size_t file = 0; file < sections.size(); ++file) outputs.emplace_back(kOutputs[file], sections[file]);
    char dashes[kBlock];
    std::memset(dashes, '-', kBlock);
    const uint64_t reads = inputBytes / kBlock + 1;  // the last one returns no bytes
    const int second = open(input.c_str(), O_RDONLY);
    if (second < 0) Fail("cannot open " + input);
    // Spreads each file's writes evenly over the reads without a division per read: a
    // file's credit grows by its number of writes at every read, and every `reads` of
    // credit buys one write.
    std::vector<uint64_t> credit(outputs.size(), 0);
    while (read(second, buffer, kBlock) > 0) {
        if (!interleaved) continue;
        for (size_t i = 0; i < outputs.size(); ++i) {
            for (credit[i] += outputs[i].writes(); credit[i] >= reads; credit[i] -= reads)
                outputs[i].WriteNext(dashes);
        }
    }
    for (OutputReplay& out : outputs)
        while (out.done() < out.writes()) out.WriteNext(dashes);
    close(second);
}

// What the run spends on a section beyond its writes: the existence test, the open for
// appending (with its trim) and the close, as the text layer does them, averaged over up
// to `samples` opens of the existing output files.
double SectionOpenSeconds(const std::vector<std::vector<uint64_t>>& sections, int samples) {
    std::vector<std::string> names;
    for (size_t file = 0; file < sections.size(); ++file)
        if (!sections[file].empty()) names.push_back(kOutputs[file]);
    if (names.empty()) return 0;
    xkt::LineFile output;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < samples; ++i) {
        const std::string& name = names[static_cast<size_t>(i) % names.size()];
        output.BindFileName(name);
        if (!xkt::FileNameExists(name)) Fail(name + " vanished");
        output.OpenForAppending();
        output.CloseLineFile();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / samples;
}

// Runs in the child: the best of `reps` analysis runs and floors, taken in turns.
Measurement Measure(const std::string& input, int reps) {
    Measurement m;
    m.inputBytes = FileSize(input);
    const xkt::ExtractionSettings settings = xkt::ExtractionSettings::Defaults();
    xkt::NullProgressReporter progress;
    bool peakOfRunsOnly = true;
    for (int rep = 0; rep < reps; ++rep) {
        RemoveOutputs();
        peakOfRunsOnly = ResetPeakRss() && peakOfRunsOnly;
        Clock start = Clock::Now();
        try {
            xkt::RunAnalysis(input, settings, progress);
        } catch (const xkt::EInOutError& e) {
            Fail(std::string("analysis failed: ") + e.what());
        }
        const Clock analysis = Clock::Now() - start;
        m.peakRssKb = std::max(m.peakRssKb, PeakRssKb());
        uint64_t outputBytes = 0;
        std::vector<std::vector<uint64_t>> sections;
        m.sections = 0;
        for (const char* name : kOutputs) {
            outputBytes += FileSize(name);
            sections.push_back(SectionLengths(name));
            m.sections += sections.back().size();
        }
        m.outputBytes = outputBytes;

        RemoveOutputs();  // the floors create them as the run did
        start = Clock::Now();
        Floor(input, m.inputBytes, sections, false);
        const Clock sequentialFloor = Clock::Now() - start;
        KeepBest(m.sequentialFloorSeconds, sequentialFloor.wall, rep == 0);

        RemoveOutputs();
        start = Clock::Now();
        Floor(input, m.inputBytes, sections, true);
        const Clock floor = Clock::Now() - start;

        const double open = SectionOpenSeconds(sections, 2000);
        KeepBest(m.sectionOpenSeconds, open, rep == 0);
        sections = {};
        malloc_trim(0);  // so that the next run's peak starts from what the process had before

        KeepBest(m.analysisSeconds, analysis.wall, rep == 0);
        KeepBest(m.analysisCpu, analysis.cpu, rep == 0);
        KeepBest(m.analysisUser, analysis.user, rep == 0);
        KeepBest(m.floorUser, floor.user, rep == 0);
        KeepBest(m.floorSeconds, floor.wall, rep == 0);
        KeepBest(m.floorCpu, floor.cpu, rep == 0);
    }
    RemoveOutputs();
    if (!peakOfRunsOnly) m.peakRssKb = PeakRssKb();  // the whole child's peak, floors included
    return m;
}

int ChildMain(const std::string& input, int reps, int resultFd, const std::string& workDir) {
    if (chdir(workDir.c_str()) != 0) Fail("cannot enter " + workDir);
    const Measurement m = Measure(input, reps);
    dprintf(resultFd, "%.9f %.9f %.9f %.9f %.9f %.9f %.9f %llu %llu %llu %.9f %ld\n", m.analysisSeconds,
            m.floorSeconds, m.analysisCpu, m.floorCpu, m.analysisUser, m.floorUser, m.sequentialFloorSeconds, static_cast<unsigned long long>(m.inputBytes),
            static_cast<unsigned long long>(m.outputBytes), static_cast<unsigned long long>(m.sections),
            m.sectionOpenSeconds, m.peakRssKb);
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
    unsigned long long in = 0, out = 0, sections = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf %llu %llu %llu %lf %ld", &m.analysisSeconds,
                    &m.floorSeconds, &m.analysisCpu, &m.floorCpu, &m.analysisUser, &m.floorUser,
                    &m.sequentialFloorSeconds, &in, &out, &sections, &m.sectionOpenSeconds, &m.peakRssKb) != 12)
        Fail("unreadable result: " + text);
    m.inputBytes = in;
    m.outputBytes = out;
    m.sections = sections;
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

    std::printf("best of %d; floor = the run's 128-byte reads (two passes) and its writes (full blocks and one\n"
                "part-filled block per section) with read(2)/write(2), each file opened once, the writes spread\n"
                "over the second pass as the run's buffers make them; sequential floor = the same with the\n"
                "writes after the reads, file after file;\n"
                "wall = elapsed time, cpu = user + system time of the process;\n"
                "open/section = test, open for appending and close of an output by the text layer;\n"
                "peak RSS = of the measuring process during the analysis runs\n",
                reps);
    std::printf("%10s %12s %16s %8s %16s %7s %7s %9s %13s %11s\n", "input", "output", "analysis wall/cpu", "MB/s",
                "floor wall/cpu", "ratio", "(cpu)", "sections", "open/section", "peak RSS");
    long smallestRss = -1, largestRss = -1;
    for (uint64_t megabytes : sizes) {
        const std::string capture = EnsureCapture(dir, megabytes);
        const Measurement m = MeasureInChild(capture, reps, workDir);
        std::printf("%7.1f MB %9.1f MB %7.3f/%7.3f s %8.1f %7.3f/%7.3f s %7.2f %7.2f %9llu %7.1f us %8.1f MB\n",
                    m.inputBytes / 1e6, m.outputBytes / 1e6, m.analysisSeconds, m.analysisCpu,
                    m.inputBytes / 1e6 / m.analysisSeconds, m.floorSeconds, m.floorCpu,
                    m.analysisSeconds / m.floorSeconds, m.analysisCpu / m.floorCpu,
                    static_cast<unsigned long long>(m.sections), m.sectionOpenSeconds * 1e6, m.peakRssKb / 1024.0);
        std::printf("%10s sequential floor %.3f s, ratio %.2f; user/system: analysis %.3f/%.3f s, floor %.3f/%.3f s;\n"
                    "%10s sections x open/section = %.3f s (%.0f%% of the floor's wall time)\n",
                    "", m.sequentialFloorSeconds, m.analysisSeconds / m.sequentialFloorSeconds, m.analysisUser,
                    m.analysisCpu - m.analysisUser, m.floorUser, m.floorCpu - m.floorUser, "",
                    m.sections * m.sectionOpenSeconds, 100.0 * m.sections * m.sectionOpenSeconds / m.floorSeconds);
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
