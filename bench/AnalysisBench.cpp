// Throughput, processor time, system calls and peak memory of an analysis run over large
// captures, against a floor: the same system reads and writes as the run, done with plain
// read(2) and write(2) and without its per-section opens. The floor reads the input twice
// in 128-byte reads and writes each output file as the run did: every section (its bytes
// found in the run's output, up to and including its separator line) as full 128-byte
// blocks and one last part-filled block, each output file opened only once, the writes
// spread over the second pass as the run's buffers make them.
//
// A second floor, +opens, adds what appending a section requires of any run that keeps
// the file rules: per section, the open of its file, fstat (identity and size), the lock
// against other writers, the read of its last 128 bytes (the Ctrl-Z test) and the close;
// its writes go to the end found. The difference between the two floors is the price of
// the rules, not of the run's code.
//
// Three runs are measured against the floor, side by side in one process and in turns (best of
// N): quiet (no progress), with the batch command's terminal progress line (std::cerr on a
// pseudo-terminal), and with the program's progress window and its bar (on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another).
//
//   analysis_bench [--size MB]... [--reps N] [--dir DIR] [--no-strace]
//   analysis_bench --generate FILE MB
//
// Captures are generated once into DIR and reused. Each size is measured in a fresh child
// process, so its peak resident size belongs to that size alone. The system calls of a
// quiet run other than its reads and writes are counted by strace -c -f (when installed),
// run over a child that makes one quiet run; reads and writes are counted by the kernel
// (/proc/self/io) around every run.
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
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Analysis.h"
#include "CaptureGenerator.h"
#include "ExtractionSettings.h"
#include "InOutError.h"
#include "ProgressReporter.h"
#include "TerminalProgress.h"
#include "WindowProgress.h"

namespace {

constexpr uint64_t kMegabyte = 1000 * 1000;
constexpr size_t kBlock = 128;  // the text layer's buffer
const char* const kOutputs[] = {"REGISTR.TXT", "UE_RAM.NVR", "UE_RAM.TXT"};

enum Variant { kFloor, kFloorOpens, kQuiet, kTerminal, kWindow, kVariants };
const char* const kVariantNames[kVariants] = {"floor", "+opens", "quiet", "terminal", "window"};

int g_errorFd = STDERR_FILENO;  // the real standard error, while fd 2 may be a terminal

[[noreturn]] void Fail(const std::string& what) {
    dprintf(g_errorFd, "analysis_bench: %s\n", what.c_str());
    std::exit(1);
}

uint64_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// What one run costs: elapsed, user and system time, and the read and write calls made.
struct Cost {
    double wall = 0, user = 0, system = 0;
    uint64_t reads = 0, writes = 0;

    static Cost Now() {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        Cost c;
        c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        c.user = seconds(usage.ru_utime);
        c.system = seconds(usage.ru_stime);
        // syscr and syscw count read-like and write-like calls, pread and pwrite included.
        if (FILE* io = std::fopen("/proc/self/io", "r")) {
            char line[128];
            unsigned long long n;
            while (std::fgets(line, sizeof line, io)) {
                if (std::sscanf(line, "syscr: %llu", &n) == 1) c.reads = n;
                if (std::sscanf(line, "syscw: %llu", &n) == 1) c.writes = n;
            }
            std::fclose(io);
        }
        return c;
    }
    Cost operator-(const Cost& o) const {
        return {wall - o.wall, user - o.user, system - o.system, reads - o.reads, writes - o.writes};
    }
    double cpu() const { return user + system; }
};

// Best of the repetitions, each figure on its own: on a shared machine every one of them
// is only ever made worse by the others.
struct Best {
    Cost cost;
    long peakRssKb = 0;
    bool any = false;

    void Add(const Cost& c, long peakKb) {
        if (!any) {
            cost = c;
        } else {
            cost.wall = std::min(cost.wall, c.wall);
            cost.user = std::min(cost.user, c.user);
            cost.system = std::min(cost.system, c.system);
        }
        cost.reads = c.reads, cost.writes = c.writes;  // the same in every repetition
        peakRssKb = std::max(peakRssKb, peakKb);
        any = true;
    }
};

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

// Starts a new peak of the resident size; false where the kernel cannot.
bool ResetPeakRss() {
    const int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    const bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

// The peak resident size since the last ResetPeakRss (else of the whole process), in KB.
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
// 128-byte blocks and then one write of the rest. With `perSection`, every section also
// makes the calls that appending to a file requires of the run: the file is opened, its
// identity and size taken (fstat), locked against other writers, its last bytes read (the
// Ctrl-Z test), then written at its end and closed.
class OutputReplay {
public:
    OutputReplay(const char* name, const std::vector<uint64_t>& sections, bool perSection)
        : sections_(sections), name_(name), perSection_(perSection) {
        for (const uint64_t length : sections) writes_ += (length + kBlock - 1) / kBlock;
        if (writes_ == 0 || perSection_) return;
        fd_ = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd_ < 0) Fail(std::string("cannot create ") + name);
    }
    ~OutputReplay() {
        if (fd_ >= 0) close(fd_);
    }
    OutputReplay(OutputReplay&& o) noexcept
        : sections_(o.sections_), name_(o.name_), perSection_(o.perSection_), writes_(o.writes_), done_(o.done_),
          section_(o.section_), left_(o.left_), started_(o.started_), reopened_(o.reopened_), offset_(o.offset_),
          fd_(o.fd_) {
        o.fd_ = -1;
    }
    uint64_t writes() const { return writes_; }
    uint64_t done() const { return done_; }

    // The next write of the run.
    void WriteNext(const char* bytes) {
        while (left_ == 0) {
            left_ = sections_[started_ ? ++section_ : section_];
            started_ = true;
            if (perSection_) OpenForSection();
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, kBlock));
        const ssize_t w = perSection_ ? pwrite(fd_, bytes, n, offset_) : write(fd_, bytes, n);
        if (w != static_cast<ssize_t>(n)) Fail("write failed");
        offset_ += static_cast<off_t>(n);
        left_ -= n;
        ++done_;
        if (perSection_ && left_ == 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    void OpenForSection() {
        fd_ = open(name_, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct stat st;
        if (fd_ < 0 || fstat(fd_, &st) != 0) Fail(std::string("cannot open ") + name_);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd_, F_OFD_SETLK, &lock) != 0) Fail(std::string("cannot lock ") + name_);
        // A file as this replay left it needs no tail read: its end is the replay's own.
        if (!reopened_ || st.st_size != offset_) {
            char tail[kBlock];
            const off_t from = st.st_size > off_t(kBlock) ? st.st_size - off_t(kBlock) : 0;
            if (st.st_size > 0 && pread(fd_, tail, kBlock, from) < 0) Fail(std::string("cannot read ") + name_);
        }
        reopened_ = true;
        offset_ = st.st_size;
    }

    const std::vector<uint64_t>& sections_;
    const char* name_;
    bool perSection_;
    uint64_t writes_ = 0, done_ = 0;
    size_t section_ = 0;
    uint64_t left_ = 0;     // bytes of the current section not yet written
    bool started_ = false;  // the first section has begun
    bool reopened_ = false; // the file has been opened for a section before
    off_t offset_ = 0;      // where the next write lands
    int fd_ = -1;
};

// The least a run must do: two passes of 128-byte reads of the input, and the run's writes
// to each output file (see OutputReplay), each file opened once. As in the run, whose
// buffers allow no other way, the writes go along with the second pass: after each read,
// every file has received its share of the writes in proportion to the reads done.
void Floor(const std::string& input, uint64_t inputBytes, const std::vector<std::vector<uint64_t>>& sections,
           bool perSection) {
    char buffer[kBlock];
    const int fd = open(input.c_str(), O_RDONLY);
    if (fd < 0) Fail("cannot open " + input);
    while (read(fd, buffer, kBlock) > 0) {
    }
    close(fd);

    std::vector<OutputReplay> outputs;
    outputs.reserve(sections.size());
    for (size_t file = 0; file < sections.size(); ++file)
        outputs.emplace_back(kOutputs[file], sections[file], perSection);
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
        for (size_t i = 0; i < outputs.size(); ++i) {
            for (credit[i] += outputs[i].writes(); credit[i] >= reads; credit[i] -= reads)
                outputs[i].WriteNext(dashes);
        }
    }
    for (OutputReplay& out : outputs)
        while (out.done() < out.writes()) out.WriteNext(dashes);
    close(second);
}

// A pseudo-terminal whose slave side stands in for the user's terminal on standard error
// while a run draws its progress line; what it receives is read off and dropped after
// every run (a run writes a few kilobytes, far less than the terminal holds).
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("no pseudo-terminal");
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave_ < 0) Fail("cannot open the pseudo-terminal's slave side");
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        close(slave_);
        close(master_);
    }
    int slave() const { return slave_; }
    void Drain() {
        char buffer[4096];
        while (read(master_, buffer, sizeof buffer) > 0) {
        }
    }

private:
    int master_ = -1, slave_ = -1;
};

xkt::ExtractionSettings Settings() { return xkt::ExtractionSettings::Defaults(); }

void Analyse(const std::string& input, xkt::ProgressReporter& progress) {
    try {
        xkt::RunAnalysis(input, Settings(), progress);
    } catch (const xkt::EInOutError& e) {
        Fail(std::string("analysis failed: ") + e.what());
    }
    progress.Close();  // as the command that started the run does at its end
}

struct SizeResult {
    uint64_t inputBytes = 0, outputBytes = 0, sections = 0;
    Best variants[kVariants];
    bool hasWindow = false;
};

// Runs in the child: the best of `reps` turns of every variant, the order of the variants
// rotated from turn to turn so that none always follows the same one.
SizeResult Measure(const std::string& input, int reps) {
    SizeResult r;
    r.inputBytes = FileSize(input);
    xkt::NullProgressReporter quiet;
    PseudoTerminal terminal;
    xkt::cli::TerminalProgress terminalProgress(std::cerr);
    const std::unique_ptr<xkt::ProgressReporter> window = xkt::bench::MakeWindowProgress();
    r.hasWindow = window != nullptr;

    // A first quiet run warms the page cache and tells the floor what to write.
    RemoveOutputs();
    Analyse(input, quiet);
    std::vector<std::vector<uint64_t>> sections;
    for (const char* name : kOutputs) {
        r.outputBytes += FileSize(name);
        sections.push_back(SectionLengths(name));
        r.sections += sections.back().size();
    }

    for (int rep = 0; rep < reps; ++rep) {
        for (int k = 0; k < kVariants; ++k) {
            const auto variant = static_cast<Variant>((rep + k) % kVariants);
            if (variant == kWindow && !window) continue;
            RemoveOutputs();
            malloc_trim(0);
            const bool peakReset = ResetPeakRss();
            const Cost start = Cost::Now();
            switch (variant) {
                case kFloor: Floor(input, r.inputBytes, sections, false); break;
                case kFloorOpens: Floor(input, r.inputBytes, sections, true); break;
                case kQuiet: Analyse(input, quiet); break;
                case kTerminal:
                    dup2(terminal.slave(), STDERR_FILENO);
                    Analyse(input, terminalProgress);
                    dup2(g_errorFd, STDERR_FILENO);
                    break;
                case kWindow: Analyse(input, *window); break;
                case kVariants: break;
            }
            const Cost cost = Cost::Now() - start;
            terminal.Drain();
            r.variants[variant].Add(cost, peakReset ? PeakRssKb() : -1);
        }
    }
    RemoveOutputs();
    return r;
}

std::string Serialise(const SizeResult& r) {
    std::ostringstream out;
    out.precision(9);
    out << r.inputBytes << ' ' << r.outputBytes << ' ' << r.sections << ' ' << r.hasWindow;
    for (const Best& b : r.variants)
        out << ' ' << b.cost.wall << ' ' << b.cost.user << ' ' << b.cost.system << ' ' << b.cost.reads << ' '
            << b.cost.writes << ' ' << b.peakRssKb;
    return out.str();
}

SizeResult Parse(const std::string& text) {
    SizeResult r;
    std::istringstream in(text);
    in >> r.inputBytes >> r.outputBytes >> r.sections >> r.hasWindow;
    for (Best& b : r.variants)
        in >> b.cost.wall >> b.cost.user >> b.cost.system >> b.cost.reads >> b.cost.writes >> b.peakRssKb;
    if (!in) Fail("unreadable result: " + text);
    return r;
}

// Runs `args` as a child process and returns what it printed on its standard output.
std::string RunChild(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        std::vector<std::string> full = args;
        std::vector<char*> argv;
        for (std::string& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("child " + args[0] + " " + args[1] + " failed");
    return text;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) Fail("cannot find this program");
    return std::string(path, static_cast<size_t>(n));
}

bool HaveStrace() { return system("strace -V >/dev/null 2>&1") == 0; }

// The calls per syscall that strace counted over one quiet run of `input`, its 128-byte
// reads and writes left out (seccomp filtering lets them pass without a stop, so the run
// keeps its pace); the reads of an output's tail (pread64) are counted.
std::map<std::string, double> CountCalls(const std::string& input, const std::string& workDir) {
    const std::string summary = workDir + "/strace.txt";
    RunChild({"strace", "-f", "-c", "--seccomp-bpf", "-e", "trace=!read,write,pwrite64", "-o", summary,
              SelfPath(), "--quiet-run", input, workDir});
    std::map<std::string, double> calls;
    FILE* f = std::fopen(summary.c_str(), "r");
    if (!f) Fail("no strace summary");
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "% time  seconds  usecs/call  calls  [errors]  syscall": calls is the 4th column.
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() < 5 || words.back() == "total" || words[0][0] == '-' || words[0] == "%") continue;
        calls[words.back()] += std::strtod(words[3].c_str(), nullptr);
    }
    std::fclose(f);
    unlink(summary.c_str());
    return calls;
}

// The capture of `megabytes` in `dir`, generated unless an earlier run left it there.
std::string EnsureCapture(const std::string& dir, uint64_t megabytes) {
    const std::string path = dir + "/capture-" + std::to_string(megabytes) + "MB.xkt";
    if (megabytes == 0) {
        if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
        return path;
    }
    if (FileSize(path) >= megabytes * kMegabyte) return path;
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
                 "usage: analysis_bench [--size MB]... [--reps N] [--dir DIR] [--no-strace]\n"
                 "       analysis_bench --generate FILE MB\n"
                 "  --size MB    capture size in megabytes (10^6 bytes); repeatable; default 100 and 1000\n"
                 "  --reps N     turns of every run per size, the best one counts; default 3\n"
                 "  --dir DIR    folder for the captures, kept between runs; default %s\n"
                 "  --no-strace  do not count the system calls per section\n",
                 DefaultDir().c_str());
    std::exit(2);
}

uint64_t PositiveNumber(const char* text) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (!*text || *end || value == 0) Usage();
    return value;
}

void PrintSize(const SizeResult& r, const std::map<std::string, double>* calls,
               const std::map<std::string, double>* baseline) {
    const Cost& floor = r.variants[kFloor].cost;
    const double mb = r.inputBytes / 1e6;
    std::printf("\n%.1f MB in, %.1f MB out, %llu sections (%.0f per MB)\n", mb, r.outputBytes / 1e6,
                static_cast<unsigned long long>(r.sections), r.sections / mb);
    std::printf("  %-9s %8s %6s %8s %6s %9s %9s %9s %9s %9s\n", "run", "wall s", "ratio", "cpu s", "ratio",
                "user us/MB", "sys us/MB", "reads", "writes", "peak RSS");
    for (int v = 0; v < kVariants; ++v) {
        if (v == kWindow && !r.hasWindow) continue;
        const Cost& c = r.variants[v].cost;
        std::printf("  %-9s %8.3f %6.3f %8.3f %6.3f %10.0f %9.0f %9llu %9llu %6.1f MB\n", kVariantNames[v], c.wall,
                    c.wall / floor.wall, c.cpu(), c.cpu() / floor.cpu(), c.user / mb * 1e6, c.system / mb * 1e6,
                    static_cast<unsigned long long>(c.reads), static_cast<unsigned long long>(c.writes),
                    r.variants[v].peakRssKb / 1024.0);
    }
    if (!calls) return;
    double total = 0;
    std::string detail;
    for (const auto& [name, count] : *calls) {
        const auto base = baseline->find(name);
        const double perSection = (count - (base == baseline->end() ? 0 : base->second)) / r.sections;
        if (perSection < 0.0005) continue;
        total += perSection;
        char text[64];
        std::snprintf(text, sizeof text, " %s %.3f", name.c_str(), perSection);
        detail += text;
    }
    std::printf("  quiet run, system calls per section besides reads and writes (strace -c -f, less an empty\n"
                "  input's): %.3f =%s\n",
                total, detail.c_str());
    std::printf("  writes per section beyond the floor's: %.3f\n",
                (double(r.variants[kQuiet].cost.writes) - double(floor.writes)) / r.sections);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--child") {
        g_errorFd = dup(STDERR_FILENO);
        if (chdir(args[3].c_str()) != 0) Fail("cannot enter " + args[3]);
        const SizeResult r = Measure(args[1], static_cast<int>(PositiveNumber(args[2].c_str())));
        std::printf("%s\n", Serialise(r).c_str());
        return 0;
    }
    if (args.size() == 3 && args[0] == "--quiet-run") {  // under strace
        if (chdir(args[2].c_str()) != 0) Fail("cannot enter " + args[2]);
        RemoveOutputs();
        xkt::NullProgressReporter quiet;
        Analyse(args[1], quiet);
        RemoveOutputs();
        return 0;
    }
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
    bool strace = true;
    std::string dir = DefaultDir();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-strace") {
            strace = false;
            continue;
        }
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
    strace = strace && HaveStrace();

    std::printf("best of %d turns, each figure on its own; runs in turns, in rotated order, one process per size.\n"
                "floor = the run's 128-byte reads (two passes) and its writes (full blocks and one part-filled\n"
                "block per section) with read(2)/write(2), each file opened once; +opens = the floor, with each\n"
                "section's file opened, fstat, locked, its last 128 bytes read (pread) unless it is as the\n"
                "run left it, written (pwrite) and closed, as appending a section requires; quiet = RunAnalysis without\n"
                "progress; terminal = with the batch command's progress line on std::cerr, a pseudo-terminal;\n"
                "window = with the progress window TForm3 and its bar (QT_QPA_PLATFORM, default offscreen);\n"
                "ratio = against the floor; cpu = user + system; reads, writes = calls (/proc/self/io);\n"
                "peak RSS = of the process during that run\n",
                reps);
    std::fflush(stdout);
    std::map<std::string, double> baseline;
    if (strace) baseline = CountCalls(EnsureCapture(dir, 0), workDir);
    long smallestRss = -1, largestRss = -1;
    for (uint64_t megabytes : sizes) {
        const std::string capture = EnsureCapture(dir, megabytes);
        const SizeResult r = Parse(RunChild({SelfPath(), "--child", capture, std::to_string(reps), workDir}));
        std::map<std::string, double> calls;
        if (strace) calls = CountCalls(capture, workDir);
        PrintSize(r, strace ? &calls : nullptr, &baseline);
        std::fflush(stdout);
        long rss = 0;
        for (const Best& b : r.variants) rss = std::max(rss, b.peakRssKb);
        if (smallestRss < 0) smallestRss = rss;
        largestRss = rss;
    }
    if (sizes.size() > 1)
        std::printf("\npeak RSS from the first size to the last: %+ld KB (each size in its own process)\n",
                    largestRss - smallestRss);
    rmdir(workDir.c_str());
    return 0;
}
