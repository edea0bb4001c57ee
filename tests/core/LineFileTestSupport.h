// Helpers shared by the tests of the line-oriented file layer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "InOutError.h"
#include "LineFile.h"
#include "TempDir.h"

namespace xkt::test {

// The code of the EInOutError that `op` raises, or 0 when it raises none.
inline int CodeOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const EInOutError& e) {
        return e.code();
    }
    return 0;
}

// The message of the EInOutError that `op` raises, or "" when it raises none.
inline std::string MessageOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const EInOutError& e) {
        return e.what();
    }
    return "";
}

// The EInOutError that `op` raises; code 0 when it raises none.
inline EInOutError ErrorOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const EInOutError& e) {
        return e;
    }
    return EInOutError(0);
}

// Every line of the file, read the way the analysis reads: AtEndOfFile before each line.
inline std::vector<std::string> ReadLines(const std::string& path) {
    LineFile f;
    f.BindFileName(path);
    f.OpenForReading();
    std::vector<std::string> lines;
    std::string line;
    while (!f.AtEndOfFile()) {
        f.ReadTextLine(line);
        lines.push_back(line);
        if (lines.size() > 100000) break;  // a reader that stopped moving
    }
    f.CloseLineFile();
    return lines;
}

inline long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A line of 98 bytes: 100 with its CR LF.
inline const std::string kLine98(98, 'L');

// Writes three lines of 100 bytes: 256 bytes reach a disk file, 44 stay in the buffer.
inline void WriteThreeHundredBytes(LineFile& f) {
    for (int i = 0; i < 3; ++i) f.WriteTextLine(kLine98);
}

// The three opens of an existing name, for tables of cases.
enum class Op { Read, Create, Append };
constexpr Op kAllOps[] = {Op::Read, Op::Create, Op::Append};

inline const char* OpName(Op op) {
    switch (op) {
    case Op::Read: return "OpenForReading";
    case Op::Create: return "CreateForWriting";
    case Op::Append: return "OpenForAppending";
    }
    return "";
}

inline void Open(LineFile& f, Op op) {
    switch (op) {
    case Op::Read: f.OpenForReading(); break;
    case Op::Create: f.CreateForWriting(); break;
    case Op::Append: f.OpenForAppending(); break;
    }
}

// The code of opening `name` with `op`; after a failure the LineFile must be closed.
inline int OpenCode(const std::string& name, Op op) {
    LineFile f;
    f.BindFileName(name);
    const int code = CodeOf([&] { Open(f, op); });
    if (code != 0) {
        EXPECT_EQ(f.mode(), LineFile::Mode::Closed) << OpName(op);
    }
    return code;
}

class LineFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ / name; }
    // A file of `bytes` in the temporary folder; its path.
    std::string MakeFile(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        WriteWholeFile(path, bytes);
        return path;
    }

    TempDir dir_;
    const int descriptorsAtStart_ = OpenDescriptorCount();
};

}  // namespace xkt::test
