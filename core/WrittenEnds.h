// Where the writing of one command's analysis runs ended in each file they wrote, so that
// a later open of the same file trims nothing they have written.
//
// The Ctrl-Z trim cuts a file opened for appending at the first 0x1A among its last 128
// bytes. The runs' lines never hold a 0x1A, but the first trim can bring an older 0x1A,
// one that lay further back, within 128 bytes of the end; a later open would then cut
// there and take back the sections written since. A file is known by its identity, so
// that two names of one file (a link, "./A.TXT") are one file here too.
//
// It also knows which file standard output is, once a section went there: that file is
// written at the descriptor's own offset, which knows nothing of the ends above, so it is
// never also written by name in the same command (LineFile refuses that with 32).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace xkt {

// Which file is open: the same pair for every open of one file while it exists (device
// and inode; volume serial number and file index).
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
};

class WrittenEnds {
public:
    // The writing to `file` ended at offset `end`.
    void Record(const FileIdentity& file, uint64_t end) {
        if (Entry* e = Find(file))
            e->end = end;
        else
            entries_.push_back({file, end});
    }

    // The length of `file`'s start that a trim leaves alone: where the writing to it ended,
    // while the file, now `size` bytes long, still reaches that far; else 0.
    uint64_t KeptLength(const FileIdentity& file, uint64_t size) const {
        const Entry* e = Find(file);
        return e && size >= e->end ? e->end : 0;
    }

    // Whether `file` was written by name.
    bool Wrote(const FileIdentity& file) const { return Find(file) != nullptr; }

    // Standard output, a regular file, is `file`.
    void RecordStandardOutput(const FileIdentity& file) { standardOutput_ = file; }
    bool IsStandardOutput(const FileIdentity& file) const { return standardOutput_ == file; }

private:
    struct Entry {
        FileIdentity file;
        uint64_t end;
    };
    const Entry* Find(const FileIdentity& file) const {
        for (const Entry& e : entries_)
            if (e.file == file) return &e;
        return nullptr;
    }
    Entry* Find(const FileIdentity& file) { return const_cast<Entry*>(std::as_const(*this).Find(file)); }

    std::vector<Entry> entries_;  // a few files, mostly three: a search is cheapest
    std::optional<FileIdentity> standardOutput_;
};

}  // namespace xkt
