// Runs xktcut-batch on the sample capture once for every system call it makes on its own
// files and every fault that call can meet, with FaultShim preloaded, and checks what each
// run leaves behind:
// - no crash and no hang (a run that outlives the time limit is killed and reported);
// - EINTR and short transfers change nothing: exit 0, the outputs and the summary of the
//   fault-free run;
// - any other fault ends in exit 1 with an error line (exit 2 when it hit the settings
//   file, which is read before anything is written; a failed close of that file, read
//   whole by then, may also change nothing at all); EAGAIN may also be answered by trying
//   again, and the run must then end exactly as the fault-free one;
// - every output holds what it held before the run, or a byte prefix of what the
//   fault-free run leaves; the input and the settings file never change.
//
// Each run starts from the same folder: the capture, REGISTR.TXT with earlier lines,
// UE_RAM.NVR with earlier lines and a Ctrl-Z at its end, and the usual settings file,
// which sends the text listing to UE_TEXT.TXT (not there yet) instead of UE_RAM.TXT. A first,
// fault-free run counts the calls of each kind; then every (kind, number, fault) is run,
// several at a time.
//
// Usage: fault_matrix --batch PROGRAM --shim LIBRARY --capture FILE --work FOLDER
//                     [--jobs N] [--timeout SECONDS] [--kinds stat,open,...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kKinds[] = {"stat", "fstat", "open", "read", "write", "close", "fcntl", "ftruncate"};
const char* const kErrors[] = {"EIO", "ENOSPC", "EAGAIN", "EINTR"};

// UE_RAM.TXT is the default name of the text listing's output, which the settings file
// moves to UE_TEXT.TXT: it appears only when the settings are not what the file says.
const char* const kOutputs[] = {"REGISTR.TXT", "UE_RAM.NVR", "UE_TEXT.TXT", "UE_RAM.TXT"};
const std::string kEarlierRegisters = "Earlier register line\r\nAnother earlier line\r\n";
const std::string kEarlierDump = "Earlier dump line\r\n\x1a";
const std::string kSettings = "[ValueSave]\r\nEdit8_Text=UE_TEXT.TXT\r\n";

struct Options {
    std::string batch, shim, capture, work;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    int timeoutSeconds = 20;
    std::vector<std::string> kinds{std::begin(kKinds), std::end(kKinds)};
};

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// What a run can change: the outputs, the input and the settings file.
using Snapshot = std::map<std::string, std::optional<std::string>>;

struct Scenario {
    std::string dir;  // the run's folder (the shim's XKT_FAULT_DIR)
    std::string input() const { return dir + "/Pelkor.xkt"; }
    std::string settings() const { return dir + "/config/XKTCut.ini"; }

    void Prepare(const std::string& capture) const {
        fs::remove_all(dir);
        fs::create_directories(dir + "/config");
        WriteFile(input(), capture);
        WriteFile(dir + "/REGISTR.TXT", kEarlierRegisters);
        WriteFile(dir + "/UE_RAM.NVR", kEarlierDump);
        WriteFile(settings(), kSettings);
    }

    Snapshot Take() const {
        Snapshot s;
        for (const char* name : kOutputs) s[name] = ReadFile(dir + "/" + name);
        s["Pelkor.xkt"] = ReadFile(input());
        s["config/XKTCut.ini"] = ReadFile(settings());
        return s;
    }
};

struct Fault {
    std::string kind;
    unsigned long at = 0;  // 0: none
    std::string error;
    bool every = false;
    std::string Describe() const {
        return kind + " #" + std::to_string(at) + " " + error + (every ? " (every call from there on)" : "");
    }
};

struct RunResult {
    bool timedOut = false;
    int status = 0;       // wait status
    std::string err;      // standard error
    std::string log;      // the faults the shim injected
    std::optional<std::string> counts;
};

RunResult Run(const Options& o, const Scenario& sc, const Fault& f, const std::string& files) {
    const std::string errPath = files + ".err", logPath = files + ".log", countsPath = files + ".counts";
    std::remove(logPath.c_str());
    std::remove(countsPath.c_str());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("XKT_FAULT_", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("HOME=", 0) == 0 ||
            v.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("LD_PRELOAD=" + o.shim);
    env.push_back("HOME=" + sc.dir);
    env.push_back("XDG_CONFIG_HOME=" + sc.dir + "/config");
    env.push_back("XKT_FAULT_DIR=" + sc.dir);
    env.push_back("XKT_FAULT_LOG=" + logPath);
    env.push_back("XKT_FAULT_COUNTS=" + countsPath);
    if (f.at > 0) {
        env.push_back("XKT_FAULT_KIND=" + f.kind);
        env.push_back("XKT_FAULT_AT=" + std::to_string(f.at));
        env.push_back("XKT_FAULT_ERROR=" + f.error);
        if (f.every) env.push_back("XKT_FAULT_EVERY=1");
    }
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string program = o.batch, input = sc.input();
    char* argv[] = {program.data(), input.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Outside the run's folder, so that nothing the program does there is about "."
    posix_spawn_file_actions_addchdir_np(&actions, o.work.c_str());
    pid_t pid;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));

    RunResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &r.status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &r.status, 0);
            r.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The summary names the run's folder: the same text for every run.
    r.err = ReadFile(errPath).value_or("");
    for (size_t at; (at = r.err.find(sc.dir)) != std::string::npos;) r.err.replace(at, sc.dir.size(), "DIR");
    r.log = ReadFile(logPath).value_or("");
    r.counts = ReadFile(countsPath);
    return r;
}

std::string Printable(const std::optional<std::string>& bytes) {
    if (!bytes) return "(absent)";
    return std::to_string(bytes->size()) + " bytes";
}

bool IsPrefix(const std::string& a, const std::string& b) { return a.size() <= b.size() && b.compare(0, a.size(), a) == 0; }

// The problems of one faulted run, empty when it behaved.
std::vector<std::string> Check(const Fault& f, const RunResult& r, const Snapshot& before, const Snapshot& after,
                               const Snapshot& reference, const std::string& referenceErr,
                               const std::string& settingsPath) {
    std::vector<std::string> problems;
    if (r.timedOut) problems.push_back("hangs (killed after the time limit)");
    if (!r.timedOut && WIFSIGNALED(r.status))
        problems.push_back(std::string("crashes with signal ") + strsignal(WTERMSIG(r.status)));
    if (!problems.empty()) return problems;
    const int exitStatus = WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;

    if (r.log.empty()) problems.push_back("the fault was never reached (the calls are not the same in every run)");
    const bool onSettings = r.log.find(settingsPath) != std::string::npos;
    // The settings file is only read, and read whole before it is closed: a failed close
    // loses nothing, so the run may go on as if nothing had happened, or stop.
    const bool closeOfSettings = onSettings && f.kind == "close" && exitStatus == 0;
    // EAGAIN says "try again": a program that does so must then end as the fault-free run.
    const bool triedAgain = f.error == "EAGAIN" && exitStatus == 0;
    const bool transparent =
        f.error == "EINTR" || f.error == "short" || r.log.empty() || closeOfSettings || triedAgain;
    if (transparent) {
        if (exitStatus != 0) problems.push_back("exit " + std::to_string(exitStatus) + ", not 0");
        if (r.err != referenceErr) problems.push_back("standard error differs: " + r.err);
        for (const auto& [name, bytes] : after)
            if (bytes != reference.at(name))
                problems.push_back(name + " differs from the fault-free run: " + Printable(bytes) + " instead of " +
                                   Printable(reference.at(name)));
    } else {
        const int expected = onSettings ? 2 : 1;
        if (exitStatus != expected)
            problems.push_back("exit " + std::to_string(exitStatus) + ", not " + std::to_string(expected));
        if (r.err.find("xktcut-batch: ") == std::string::npos) problems.push_back("no error message: " + r.err);
        for (const auto& [name, bytes] : after) {
            if (bytes == before.at(name)) continue;
            const auto& ref = reference.at(name);
            if (std::find(std::begin(kOutputs), std::end(kOutputs), name) == std::end(kOutputs))
                problems.push_back(name + " changed");
            else if (!bytes || !ref || !IsPrefix(*bytes, *ref))
                problems.push_back(name + " is neither as before nor a prefix of the fault-free result: " +
                                   Printable(bytes) + ", before " + Printable(before.at(name)));
        }
    }
    if (!problems.empty()) problems.push_back("faults injected: " + r.log + "standard error: " + r.err);
    return problems;
}

std::map<std::string, unsigned long> ParseCounts(const std::string& text) {
    std::map<std::string, unsigned long> counts;
    std::istringstream in(text);
    std::string kind;
    unsigned long n;
    while (in >> kind >> n) counts[kind] = n;
    return counts;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--batch") o.batch = value;
        else if (name == "--shim") o.shim = value;
        else if (name == "--capture") o.capture = value;
        else if (name == "--work") o.work = value;
        else if (name == "--jobs") o.jobs = std::max(1, std::atoi(value.c_str()));
        else if (name == "--timeout") o.timeoutSeconds = std::atoi(value.c_str());
        else if (name == "--kinds") {
            o.kinds.clear();
            std::istringstream in(value);
            for (std::string k; std::getline(in, k, ',');) o.kinds.push_back(k);
        } else throw std::runtime_error("unknown option " + name);
    }
    if (o.batch.empty() || o.shim.empty() || o.capture.empty() || o.work.empty())
        throw std::runtime_error("usage: fault_matrix --batch PROGRAM --shim LIBRARY --capture FILE --work FOLDER "
                                 "[--jobs N] [--timeout SECONDS] [--kinds stat,open,...]");
    for (std::string* path : {&o.batch, &o.shim, &o.capture, &o.work})
        *path = fs::absolute(*path).lexically_normal().string();
    if (o.work.size() > 1 && o.work.back() == '/') o.work.pop_back();
    return o;
}

}  // namespace

int main(int argc, char** argv) try {
    const Options o = ParseOptions(argc, argv);
    const auto started = std::chrono::steady_clock::now();
    fs::remove_all(o.work);
    fs::create_directories(o.work);
    const std::string capture = ReadFile(o.capture).value();

    // The fault-free run, twice: the counts must not change from one run to the next.
    Scenario first{o.work + "/reference"};
    first.Prepare(capture);
    const RunResult clean = Run(o, first, Fault{}, o.work + "/reference");
    if (clean.timedOut || !WIFEXITED(clean.status) || WEXITSTATUS(clean.status) != 0 || !clean.counts) {
        std::cerr << "the fault-free run failed: " << clean.err;
        return 1;
    }
    const Snapshot reference = first.Take();
    const std::string referenceErr = clean.err;
    first.Prepare(capture);
    const RunResult again = Run(o, first, Fault{}, o.work + "/reference");
    if (again.counts != clean.counts) {
        std::cerr << "the calls counted differ between two fault-free runs:\n" << *clean.counts << "--\n"
                  << again.counts.value_or("(none)");
        return 1;
    }
    const auto counts = ParseCounts(*clean.counts);

    std::vector<Fault> faults;
    unsigned long calls = 0;
    for (const std::string& kind : o.kinds) {
        const unsigned long n = counts.count(kind) ? counts.at(kind) : 0;
        calls += n;
        for (unsigned long at = 1; at <= n; ++at) {
            for (const char* error : kErrors) faults.push_back({kind, at, error, false});
            if (kind == "read" || kind == "write") faults.push_back({kind, at, "short", false});
        }
    }
    // Every transfer short at once, and a disk that keeps failing once it has failed.
    faults.push_back({"read", 1, "short", true});
    faults.push_back({"write", 1, "short", true});
    for (const char* kind : {"read", "write", "fstat", "close"})
        if (counts.count(kind) && counts.at(kind) > 0) faults.push_back({kind, counts.at(kind) / 2 + 1, "EIO", true});

    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::vector<std::string> report;
    size_t failed = 0;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < o.jobs; ++w) {
        workers.emplace_back([&, w] {
            const Scenario sc{o.work + "/run" + std::to_string(w)};
            for (size_t i; (i = next++) < faults.size();) {
                const Fault& f = faults[i];
                std::vector<std::string> problems;
                try {
                    sc.Prepare(capture);
                    const Snapshot start = sc.Take();
                    const RunResult r = Run(o, sc, f, sc.dir);
                    problems = Check(f, r, start, sc.Take(), reference, referenceErr, sc.settings());
                } catch (const std::exception& e) {
                    problems.push_back(std::string("the driver failed: ") + e.what());
                }
                if (problems.empty()) continue;
                std::lock_guard<std::mutex> lock(mutex);
                ++failed;
                report.push_back("FAIL " + f.Describe() + ":");
                for (const std::string& p : problems) report.push_back("  " + p);
            }
        });
    }
    for (std::thread& t : workers) t.join();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const std::string& line : report) std::cout << line << '\n';
    std::cout << "fault matrix: ";
    for (const std::string& kind : o.kinds) std::cout << kind << ' ' << (counts.count(kind) ? counts.at(kind) : 0) << ", ";
    std::cout << calls << " calls; " << faults.size() << " runs, " << failed << " failed, " << o.jobs
              << " at a time, " << static_cast<int>(seconds + 0.5) << " s\n";
    if (failed == 0) fs::remove_all(o.work);
    return failed == 0 ? 0 : 1;
} catch (const std::exception& e) {
    std::cerr << "fault_matrix: " << e.what() << '\n';
    return 2;
}
