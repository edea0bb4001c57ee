#include "LineFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "InOutError.h"

namespace xkt {

namespace {

constexpr char kCtrlZ = 0x1A;

// Marks the CRs among all 128 bytes of `buf` in `crBits` (bit i of word i / 64 for byte i)
// and tells whether a 0x1A is among them; bytes past the last read are looked at too, and
// the caller discounts them. With SSE2 it compares 16 aligned bytes at a time.
bool MarkCrs(const char* buf, uint64_t (&crBits)[2]) {
    static_assert(LineFile::kBufferSize == 128);
#if defined(__SSE2__)
    // Written out, with the bits gathered in locals: stores into crBits inside a loop over a
    // char buffer would be made one by one, as they might change the bytes.
    const __m128i crs = _mm_set1_epi8('\r'), ctrlZs = _mm_set1_epi8(kCtrlZ);
    const auto* blocks = reinterpret_cast<const __m128i*>(buf);
    const __m128i b0 = _mm_load_si128(blocks + 0), b1 = _mm_load_si128(blocks + 1), b2 = _mm_load_si128(blocks + 2),
                  b3 = _mm_load_si128(blocks + 3), b4 = _mm_load_si128(blocks + 4), b5 = _mm_load_si128(blocks + 5),
                  b6 = _mm_load_si128(blocks + 6), b7 = _mm_load_si128(blocks + 7);
    const auto cr = [&](__m128i b, int shift) {
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, crs)))) << shift;
    };
    crBits[0] = cr(b0, 0) | cr(b1, 16) | cr(b2, 32) | cr(b3, 48);
    crBits[1] = cr(b4, 0) | cr(b5, 16) | cr(b6, 32) | cr(b7, 48);
    const __m128i z = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b0, ctrlZs), _mm_cmpeq_epi8(b1, ctrlZs)),
                     _mm_or_si128(_mm_cmpeq_epi8(b2, ctrlZs), _mm_cmpeq_epi8(b3, ctrlZs))),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b4, ctrlZs), _mm_cmpeq_epi8(b5, ctrlZs)),
                     _mm_or_si128(_mm_cmpeq_epi8(b6, ctrlZs), _mm_cmpeq_epi8(b7, ctrlZs))));
    return _mm_movemask_epi8(z) != 0;
#else
    bool ctrlZ = false;
    uint64_t words[2] = {};
    for (int i = 0; i < 128; ++i) {
        words[i / 64] |= uint64_t(buf[i] == '\r') << (i % 64);
        ctrlZ |= buf[i] == kCtrlZ;
    }
    crBits[0] = words[0];
    crBits[1] = words[1];
    return ctrlZ;
#endif
}

// The set bits of two words. The processors' own instruction, where there is one, does it
// at a fraction of the cost of the library's portable count; the build's baseline does not
// promise it, so it is looked for once.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__POPCNT__)
__attribute__((target("popcnt"))) int PopcntInstruction(uint64_t a, uint64_t b) {
    return __builtin_popcountll(a) + __builtin_popcountll(b);
}
const bool g_hasPopcnt = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
inline int CountBits(uint64_t a, uint64_t b) {
    return g_hasPopcnt ? PopcntInstruction(a, b) : __builtin_popcountll(a) + __builtin_popcountll(b);
}
#else
inline int CountBits(uint64_t a, uint64_t b) { return __builtin_popcountll(a) + __builtin_popcountll(b); }
#endif

// The lowest `n` bits (0 to 64) set.
uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

}  // namespace

LineFile::~LineFile() {
    if (mode_ != Mode::Closed) CloseQuietly();
}

void LineFile::SetStandardOutputAvailable(bool available) {
    SystemFile::SetStandardStreamsAvailable(available);
}

void LineFile::BindFileName(std::string name) {
    if (mode_ != Mode::Closed) CloseQuietly();
    name_ = std::move(name);
    bound_ = true;
    pos_ = end_ = 0;
}

void LineFile::OpenForReading() { Open(OpenHow::Read); }

void LineFile::CreateForWriting() { Open(OpenHow::Create); }

void LineFile::OpenForAppending() { Open(OpenHow::Append); }

void LineFile::CreateOrAppend() { Open(OpenHow::CreateOrAppend); }

void LineFile::AppendOrCreate() { Open(OpenHow::AppendOrCreate); }

void LineFile::Open(OpenHow how) {
    CloseBeforeOpen();
    if (!bound_) throw EInOutError(ioerr::kFileNotBound);
    const Mode mode = how == OpenHow::Read ? Mode::Reading : Mode::Writing;
    if (name_.empty()) {
        const FileKind kind = file_.OpenStandard(how);
        if (mode == Mode::Writing && kind == FileKind::Disk) ClaimStandardOutput();
        Opened(mode, kind);
        return;
    }
    bool appends = false;
    const FileKind kind = file_.Open(name_, how, appends);
    writeEnd_ = 0;  // a created or emptied file is written from its start
    if (appends && kind == FileKind::Disk) Trim();
    Opened(mode, kind);
}

// An open LineFile is closed as CloseLineFile does. When that fails, the open fails with
// its error and, like every failed open, leaves the LineFile closed and holding nothing: a
// buffer that could not be written out is dropped with the descriptor.
void LineFile::CloseBeforeOpen() {
    if (mode_ == Mode::Closed) return;
    try {
        CloseLineFile();
    } catch (...) {
        if (mode_ != Mode::Closed) ReleaseQuietly();
        throw;
    }
}

void LineFile::Opened(Mode mode, FileKind kind) {
    regular_ = kind == FileKind::Disk;
    lineEndFlush_ = mode == Mode::Writing && kind == FileKind::CharacterDevice;
    contentEnded_ = false;
    wrote_ = false;
    pos_ = end_ = 0;
    mode_ = mode;
}

// Standard output is a regular file here: one that the command also writes by name would be
// cut by that name's trim, or written over at the descriptor's older offset.
void LineFile::ClaimStandardOutput() {
    FileIdentity identity;
    if (!writtenEnds_ || !file_.Identity(identity)) return;
    if (writtenEnds_->Wrote(identity)) {
        file_.CloseQuietly();
        throw EInOutError(ioerr::kSharingViolation, name_);
    }
    writtenEnds_->RecordStandardOutput(identity);
}

// The Ctrl-Z trim: cut the file at the first 0x1A among its last 128 bytes, but never
// before the end of what this command wrote to it. A failure closes the file again: an open
// that fails holds nothing.
void LineFile::Trim() {
    try {
        const uint64_t size = file_.Size();
        uint64_t start = size > kBufferSize ? size - kBufferSize : 0;
        FileIdentity identity;
        if (writtenEnds_ && file_.Identity(identity)) {
            if (writtenEnds_->IsStandardOutput(identity)) throw EInOutError(ioerr::kSharingViolation, name_);
            start = std::max(start, writtenEnds_->KeptLength(identity, size));
        }
        uint64_t end = size;
        if (start < size) {
            const size_t got = file_.ReadAt(start, buf(), static_cast<size_t>(size - start));
            if (const void* z = std::memchr(buf(), kCtrlZ, got)) {
                end = start + uint64_t(static_cast<const char*>(z) - buf());
                file_.CutAt(end);
            }
        }
        file_.WriteFrom(end);
        writeEnd_ = end;
    } catch (...) {
        file_.CloseQuietly();
        throw;
    }
}

bool LineFile::Refill() {
    if (contentEnded_) return false;
    const size_t r = file_.Read(buf(), kBufferSize);
    pos_ = 0;
    end_ = r;
    if (r == 0) contentEnded_ = true;

    // One pass over the buffer marks its CRs in crBits_, so that finding the end of a line
    // is a bit search, and a 0x1A ends the content where it stands: nothing at or after it
    // is ever looked at. Bits at or past end_ (bytes of earlier reads) are cleared.
    if (MarkCrs(buf(), crBits_)) {
        if (const void* z = std::memchr(buf(), kCtrlZ, end_)) {
            end_ = static_cast<size_t>(static_cast<const char*>(z) - buf());
            contentEnded_ = true;
        }
    }
    crBits_[0] &= LowBits(end_);
    crBits_[1] &= LowBits(end_ > 64 ? end_ - 64 : 0);
    return end_ != 0;
}

// The offset of the first CR at or after pos_ (which is below end_), or end_ when there is
// none.
size_t LineFile::FindCr() const {
    const size_t word = pos_ / 64;
    if (const uint64_t bits = crBits_[word] >> (pos_ % 64)) return pos_ + size_t(__builtin_ctzll(bits));
    if (word == 0 && crBits_[1] != 0) return 64 + size_t(__builtin_ctzll(crBits_[1]));
    return end_;
}

// Consumes the CR at pos_, and the byte after it when that is an LF.
void LineFile::ConsumeLineEnd() {
    ++pos_;
    if (pos_ == end_ && !Refill()) return;
    if (buf()[pos_] == '\n') ++pos_;
}

bool LineFile::AtEndOfFileSlow() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    return pos_ == end_ && !Refill();
}

std::string LineFile::ReadTextLine() {
    std::string line;
    ReadTextLine(line);
    return line;
}

void LineFile::ReadTextLine(std::string& line) {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    line.clear();
    ReadRestOfLine(&line);
}

void LineFile::SkipTextLine() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    ReadRestOfLine(nullptr);
}

std::string_view LineFile::ReadTextLineView(std::string& spill) {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput, name_);
    if (pos_ == end_ && !Refill()) return {};
    const size_t start = pos_, cr = FindCr();
    pos_ = cr;
    // Most lines lie whole in the buffer, with the byte after their CR, or nothing follows
    // them: no refill comes before the next line, so they are handed out where they lie.
    if (cr + 1 < end_ || contentEnded_) {
        if (cr < end_) ConsumeLineEnd();
        return {buf() + start, cr - start};
    }
    // A refill comes next. The line's bytes so far move in front of the buffer, where the
    // refilled bytes continue them; when its end then lies in the new buffer, with the byte
    // after its CR, it is handed out in one piece from there.
    const char* line = buf() + start;
    size_t length = cr - start;
    if (length <= kCarry) {
        char* carried = buf() - length;
        std::memcpy(carried, line, length);
        line = carried;
        if (cr < end_) {  // the CR ends the buffer: only the LF test refills
            ConsumeLineEnd();
            return {line, length};
        }
        if (!Refill()) return {line, length};  // the content ends with the line
        pos_ = FindCr();
        length += pos_;
        if (pos_ + 1 < end_ || contentEnded_) {
            if (pos_ < end_) ConsumeLineEnd();
            return {line, length};
        }
    }
    spill.assign(line, length);
    if (pos_ < end_)
        ConsumeLineEnd();
    else
        ReadRestOfLine(&spill);
    return spill;
}

int64_t LineFile::CountRemainingLines() {
    if (mode_ != Mode::Reading) throw EInOutError(ioerr::kNotOpenForInput);
    // Every CR ends a line; bytes after the last line end make one line more. An LF right
    // after a CR belongs to its line end, also when the CR was the last byte of a read.
    int64_t lines = 0;
    bool pendingBytes = false;  // bytes of a line that has no end yet
    bool afterCr = false;       // the last byte taken was a CR
    while (pos_ < end_ || Refill()) {
        size_t from = pos_;
        if (afterCr && buf()[from] == '\n') ++from;
        afterCr = false;
        const uint64_t low = from >= 64 ? 0 : crBits_[0] & ~LowBits(from);
        const uint64_t high = crBits_[1] & ~LowBits(from > 64 ? from - 64 : 0);
        if (low | high) {
            lines += CountBits(low, high);
            const size_t lastCr = high ? 64 + size_t(63 - __builtin_clzll(high)) : size_t(63 - __builtin_clzll(low));
            afterCr = lastCr + 1 == end_;
            size_t rest = lastCr + 1;
            if (rest < end_ && buf()[rest] == '\n') ++rest;
            pendingBytes = rest < end_;
        } else if (from < end_) {
            pendingBytes = true;
        }
        pos_ = end_;
    }
    return lines + (pendingBytes ? 1 : 0);
}

// Takes the bytes up to the line end into `line` (when given), and consumes the line end.
void LineFile::ReadRestOfLine(std::string* line) {
    for (;;) {
        if (pos_ == end_ && !Refill()) return;
        const size_t cr = FindCr();
        if (line) line->append(buf() + pos_, cr - pos_);
        pos_ = cr;
        if (cr < end_) {
            ConsumeLineEnd();
            return;
        }
    }
}

void LineFile::WriteTextLine(std::string_view text) {
    if (mode_ != Mode::Writing) throw EInOutError(mode_ == Mode::Closed ? ioerr::kFileNotOpen : ioerr::kNotOpenForOutput, name_);
    const char* p = text.data();
    size_t n = text.size();
    // Whenever the buffer fills up it is written out at once.
    while (n >= kBufferSize - pos_) {
        const size_t chunk = kBufferSize - pos_;
        std::memcpy(buf() + pos_, p, chunk);
        pos_ = kBufferSize;
        FlushBuffer();
        p += chunk;
        n -= chunk;
    }
    std::memcpy(buf() + pos_, p, n);
    pos_ += n;  // at most 127: room for the CR
    buf()[pos_++] = '\r';
    if (pos_ == kBufferSize) FlushBuffer();
    buf()[pos_++] = '\n';
    if (pos_ == kBufferSize || lineEndFlush_) FlushBuffer();
}

void LineFile::FlushBuffer() {
    const size_t n = pos_;
    pos_ = 0;  // whatever happens, these bytes are not written later
    file_.Write(buf(), n);
    writeEnd_ += n;
    wrote_ = true;
}

void LineFile::RecordWrittenEnd() {
    FileIdentity identity;
    if (writtenEnds_ && wrote_ && regular_ && !name_.empty() && file_.Identity(identity))
        writtenEnds_->Record(identity, writeEnd_);
}

void LineFile::CloseLineFile() {
    if (mode_ == Mode::Closed) throw EInOutError(ioerr::kFileNotOpen, name_);
    if (mode_ == Mode::Writing && pos_ > 0) FlushBuffer();  // failure: stays open for writing
    if (mode_ == Mode::Writing) RecordWrittenEnd();
    // The LineFile is closed whether or not the system's close succeeds.
    Release();
}

// Closed whether or not the system's close succeeds; a failed close raises afterwards.
void LineFile::Release() {
    mode_ = Mode::Closed;
    lineEndFlush_ = false;
    regular_ = false;
    contentEnded_ = false;
    pos_ = end_ = 0;
    file_.Close();
}

void LineFile::CloseQuietly() {
    if (mode_ == Mode::Writing && pos_ > 0) {
        try {
            FlushBuffer();
        } catch (const EInOutError&) {
        }
    }
    ReleaseQuietly();
}

void LineFile::ReleaseQuietly() {
    mode_ = Mode::Closed;
    lineEndFlush_ = false;
    regular_ = false;
    contentEnded_ = false;
    pos_ = end_ = 0;
    file_.CloseQuietly();
}

}  // namespace xkt
