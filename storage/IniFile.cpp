#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace xkt {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The name of a section line, or false when the line is no section line.
bool SectionName(std::string_view line, std::string_view& name) {
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '[') return false;
    line.remove_prefix(1);
    const std::size_t close = line.find(']');
    name = TrimBlanks(line.substr(0, close));
    return true;
}

// The key and raw value of a key line, or false when the line is none.
bool KeyAndValue(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view probe;
    if (SectionName(line, probe)) return false;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = TrimBlanks(line.substr(0, eq));
    value = TrimBlanks(line.substr(eq + 1));
    return true;
}

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void ThrowCode(int code, const std::string& what) {
    throw std::system_error(code, std::generic_category(), what);
}

// Creates `dir` and its missing parents.
void CreateFolders(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return;  // whatever it is, the file's creation decides
    for (std::size_t pos = dir.find('/', 1);; pos = dir.find('/', pos + 1)) {
        const std::string prefix = dir.substr(0, pos);
        if (!prefix.empty() && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            ThrowErrno("cannot create folder " + prefix);
        if (pos == std::string::npos) break;
    }
}

// The file a path names, following symbolic links.
std::string ResolveLinks(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) ThrowErrno("cannot follow link " + path);
    return resolved;
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("cannot write " + path);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// A new file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(const std::string& dir, const std::string& base, mode_t mode) {
        // O_EXCL makes the name ours; the counter only has to move past leftovers.
        static unsigned serial = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = dir + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" +
                    std::to_string(serial++);
            fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) return;
            if (errno != EEXIST) ThrowErrno("cannot create " + path_);
        }
        ThrowCode(EEXIST, "cannot create a temporary file in " + dir);
    }
    ~TemporaryFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) ThrowErrno("cannot close " + path_);
    }
    void RenameTo(const std::string& target) {
        if (rename(path_.c_str(), target.c_str()) != 0) ThrowErrno("cannot replace " + target);
        path_.clear();
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument doc;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        Line line;
        if (lf == std::string_view::npos) {
            line.text = std::string(bytes);
            bytes = {};
        } else {
            const bool crlf = lf > 0 && bytes[lf - 1] == '\r';
            line.text = std::string(bytes.substr(0, crlf ? lf - 1 : lf));
            line.ending = crlf ? "\r\n" : "\n";
            bytes.remove_prefix(lf + 1);
        }
        doc.lines_.push_back(std::move(line));
    }
    return doc;
}

bool IniDocument::FindSection(std::string_view section, std::size_t& begin,
                              std::size_t& end) const {
    std::string_view name;
    std::size_t i = 0;
    for (; i < lines_.size(); ++i)
        if (SectionName(lines_[i].text, name) && NamesEqual(name, section)) break;
    if (i == lines_.size()) return false;
    begin = i;
    for (end = i + 1; end < lines_.size(); ++end)
        if (SectionName(lines_[end].text, name)) break;
    return true;
}

std::size_t IniDocument::FindKey(std::string_view key, std::size_t begin,
                                 std::size_t end) const {
    std::string_view k, v;
    for (std::size_t i = begin + 1; i < end; ++i)
        if (KeyAndValue(lines_[i].text, k, v) && NamesEqual(k, key)) return i;
    return end;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    std::size_t begin = 0, end = 0;
    if (!FindSection(section, begin, end)) return std::string(defaultValue);
    const std::size_t at = FindKey(key, begin, end);
    if (at == end) return std::string(defaultValue);
    std::string_view k, value;
    KeyAndValue(lines_[at].text, k, value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value.substr(0, kMaxIniValueLength));
}

void IniDocument::InsertLine(std::size_t index, std::string text) {
    // The line before it may be an unterminated last line.
    if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = "\r\n";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), "\r\n"});
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    std::string clean(value);
    for (char& c : clean)
        if (c == '\r' || c == '\n') c = ' ';

    std::size_t begin = 0, end = 0;
    if (!FindSection(section, begin, end)) {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), std::string(key) + "=" + clean);
        return;
    }
    const std::size_t at = FindKey(key, begin, end);
    if (at != end) {
        // The key keeps the spelling it has in the file.
        std::string_view k, v;
        KeyAndValue(lines_[at].text, k, v);
        lines_[at].text = std::string(k) + "=" + clean;
        return;
    }
    std::size_t last = begin;
    for (std::size_t i = end; i-- > begin + 1;) {
        if (!TrimBlanks(lines_[i].text).empty()) {
            last = i;
            break;
        }
    }
    InsertLine(last + 1, std::string(key) + "=" + clean);
}

std::string IniDocument::Bytes() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.ending;
    }
    return out;
}

IniDocument LoadIniDocument(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return IniDocument();
        ThrowErrno("cannot open " + path);
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            ThrowCode(error, "cannot read " + path);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return IniDocument::Parse(bytes);
}

void SaveIniDocument(const std::string& path, const IniDocument& document) {
    if (path.empty()) ThrowCode(ENOENT, "no file name");
    const std::string target = ResolveLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    CreateFolders(dir);

    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) ThrowErrno("cannot examine " + target);
    if (exists) {
        if (S_ISDIR(st.st_mode)) ThrowCode(EISDIR, target + " is a folder");
        if (!S_ISREG(st.st_mode)) ThrowCode(EINVAL, target + " is no regular file");
        // Read-only as the user sees it: root too leaves such a file alone.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowCode(EACCES, target + " is read-only");
        if (access(target.c_str(), W_OK) != 0) ThrowErrno("cannot write " + target);
    }

    TemporaryFile temp(dir, base, exists ? 0600 : 0666);
    if (exists) {
        // Keep the old file's owner (possible only for root) and permissions.
        if (st.st_uid != geteuid() || st.st_gid != getegid())
            (void)!fchown(temp.fd(), st.st_uid, st.st_gid);
        if (fchmod(temp.fd(), st.st_mode & 07777) != 0) ThrowErrno("cannot set permissions of " + temp.path());
    }
    WriteAll(temp.fd(), document.Bytes(), temp.path());
    if (fsync(temp.fd()) != 0) ThrowErrno("cannot flush " + temp.path());
    temp.Close();
    temp.RenameTo(target);

    // The new name is in place; making the folder entry durable is best effort.
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)fsync(dirFd);
        close(dirFd);
    }
}

}  // namespace xkt
