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
