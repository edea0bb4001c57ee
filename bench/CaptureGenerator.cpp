/*
 * Writes a synthetic capture file of CR LF lines: four header lines, then, until the byte target
 * is reached, a run of 5 to 30 noise lines followed by one listing block, whose kind is drawn at
 * random. Every line goes through Line, which checks its length, counts it in the stats and adds
 * it to a string buffer. The buffer is written to the file whenever it reaches 1 MiB and once more
 * at the end. Every random draw comes from one generator with a fixed seed, so a given target
 * always produces the same bytes.
 */
#include "CaptureGenerator.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace xkt::bench {

namespace {

// xorshift64*: fixed, so a size always gives the same capture.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // Three xorshift steps update the state, then the high 32 bits of the multiplied state are
    // reduced modulo `bound`, so the result lies in 0 to bound-1; `bound` must not be zero.
    uint32_t Next(uint32_t bound) {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<uint32_t>(((state_ * 0x2545F4914F6CDD1DULL) >> 32) % bound);
    }
    template <size_t N>
    const char* Pick(const char* const (&items)[N]) {
        // N is the array's own length, so the index always falls inside `items`.
        return items[Next(N)];
    }

private:
    uint64_t state_;
};

// Windows-1250 texts.
const char* const kRegisters[][2] = {
    {"STAV", "stavov\xFD registr jednotky"},
    {"RIZENI", "\xF8\xED" "dic\xED slovo"},
    {"CITAC_A", "\xE8\xEDta\xE8 impuls\xF9 A"},
    {"CITAC_B", "\xE8\xEDta\xE8 impuls\xF9 B"},
    {"TEPLOTA", "teplota chladi\xE8" "e [\xB0" "C]"},
    {"NAPETI", "nap\xECt\xED sb\xECrnice [0,1 V]"},
    {"PROUD", "proud motoru [mA]"},
    {"CHYBA", "k\xF3" "d posledn\xED chyby"},
    {"MASKA_PRER", "maska p\xF8" "eru\x9A" "en\xED"},
    {"ADR_JEDN", "adresa jednotky na lince"},
    {"RYCHLOST", "p\xF8" "enosov\xE1 rychlost (k\xF3" "d)"},
    {"ZPOZDENI", "zpo\x9E" "d\xECn\xED odpov\xEC" "di [ms]"},
    {"VSTUPY", "stav bin\xE1rn\xED" "ch vstup\xF9"},
    {"VYSTUPY", "stav bin\xE1rn\xED" "ch v\xFDstup\xF9"},
    {"REZIM", "pracovn\xED re\x9Eim"},
    {"VERZE", "verze firmware"},
};

const char* const kParameters[][2] = {
    {"Jazyk obsluhy", "CZ"},
    {"Adresa jednotky", "01"},
    {"P\xF8" "enosov\xE1 rychlost", "9600"},
    {"Parita", "\x9E\xE1" "dn\xE1"},
    {"Mez teploty", "85 \xB0" "C"},
    {"Mez proudu", "2500 mA"},
    {"Doba n\xE1" "b\xEChu", "1,5 s"},
    {"Re\x9Eim po zapnut\xED", "automatick\xFD"},
    {"V\xFDrobn\xED \xE8\xEDslo", "PK-2001-0347"},
    {"Kalibroval", "\x8A\x9D" "astn\xFD"},
    {"Po\xE8\xEDtadlo provozu", "01742 h"},
    {"Posledn\xED porucha", "p\xF8" "eh\xF8\xE1t\xED (E07)"},
};

const char* const kMessages[] = {
    "Spojen\xED nav\xE1z\xE1no.",
    "\xC8" "ek\xE1m na odpov\xEC\xEF jednotky...",
    "Chyba CRC, opakuji p\xF8" "enos (pokus 2)",
    "Jednotka hl\xE1s\xED: p\xF8ipraven",
    "P\xF8\xEDkaz CALL - REGISTER p\xF8ijat, \xE8" "ek\xE1m na data",
    "Nastaven\xED linky: END=CR, ECHO=vyp",
    "Odpojeno od linky, znovu p\xF8ipojuji.",
    "Obsluha: kontrola zapojen\xED svorkovnice X2",
};

// Lines without a time stamp, several nearly matching a marker.
const char* const kRawLines[] = {
    "   / p\xF8" "eru\x9A" "eno obsluhou",
    "ue-nvram: p\xF8\xEDkaz nepodporov\xE1n v tomto re\x9Eimu",
    "END p\xF8" "edchoz\xED relace",
    "  UE-NVRAM  (odsazeno, nejde o v\xFDpis)",
};

const char* const kAcknowledges[] = {"06  potvrzeno", "15  odm\xEDtnuto", "06 30  p\xF8ipraven", "06 31 0D  hotovo"};

class Writer {
public:
    Writer(const std::string& path, uint64_t targetBytes)
        : file_(std::fopen(path.c_str(), "wb"), &std::fclose), target_(targetBytes), random_(0x58544B2D50454CULL) {
        if (!file_) throw std::runtime_error("cannot create " + path);
        // Line flushes as soon as the buffer reaches kChunk, and one line adds at most 102 bytes,
        // so the reserve keeps the buffer from reallocating.
        buffer_.reserve(kChunk + 256);
    }

    CaptureStats Write() {
        Header();
        // The target is checked only between blocks, so the file ends at or past it. With a target
        // of 0 it holds only the header.
        while (stats_.bytes < target_) {
            Noise(5 + random_.Next(26));
            // Values 0 to 8 pick a register listing (9 in 20), 9 to 16 an NV RAM dump (8 in 20),
            // and 17 to 19 a text listing (3 in 20).
            const uint32_t kind = random_.Next(20);
            if (kind < 9)
                RegisterListing();
            else if (kind < 17)
                NvRamDump();
            else
                NvRamTextListing();
        }
        Flush();
        if (std::fflush(file_.get()) != 0) throw std::runtime_error("write failed");
        return stats_;
    }

private:
    static constexpr size_t kChunk = 1 << 20;

    // Appends one line with its CR LF; a generated line is always 20 to 100 bytes long.
    __attribute__((format(printf, 2, 3))) void Line(const char* format, ...) {
        char text[160];
        va_list args;
        va_start(args, format);
        // vsnprintf returns the untruncated length, and a negative result fails the n < 20 test.
        // Any line that is too long therefore throws before a cut-off text is appended.
        int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n < 20 || n > 100) throw std::logic_error(std::string("line length out of range: ") + text);
        buffer_.append(text, static_cast<size_t>(n));
        buffer_ += "\r\n";
        stats_.bytes += static_cast<uint64_t>(n) + 2;
        ++stats_.lines;
        if (buffer_.size() >= kChunk) Flush();
    }

    void Flush() {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get()) != buffer_.size())
            throw std::runtime_error("write failed");
        buffer_.clear();
    }

    const char* Clock() {
        // Each stamped line moves the clock 1 to 40 seconds forward, and the hour wraps at 24.
        // From the start value of 29722 seconds, a step of 8 gives 29730, which prints as
        // 08:15:30.
        seconds_ += 1 + random_.Next(40);
        std::snprintf(clock_, sizeof clock_, "%02u:%02u:%02u", static_cast<unsigned>(seconds_ / 3600 % 24),
                      static_cast<unsigned>(seconds_ / 60 % 60), static_cast<unsigned>(seconds_ % 60));
        return clock_;
    }

    void Header() {
        Line("PELKOR XKT  z\xE1znam komunikace s \xF8\xED" "dic\xED jednotkou");
        Line("Program: XKT termin\xE1l 2.31      Port: COM1  9600 Bd  8N1");
        Line("Datum: 14.03.2001  \xC8" "as: 08:15:22");
        Line("==============================================================");
    }

    void Noise(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            // Values 0, 1 and 2 each have a 1 in 6 chance; 3 to 5 give a stamped message half the
            // time.
            const uint32_t kind = random_.Next(6);
            if (kind == 0) {
                char data[100] = "";
                // 2 to 27 hex bytes of 3 characters each. The line is 16 + 3 × bytes long, so 22
                // to 97, which passes Line's check.
                const uint32_t bytes = 2 + random_.Next(26);
                for (uint32_t b = 0; b < bytes; ++b)
                    std::snprintf(data + 3 * b, 4, "%02X ", static_cast<unsigned>(random_.Next(256)));
                Line("%s  TX> %s0D", Clock(), data);
            } else if (kind == 1) {
                Line("%s  RX< %s", Clock(), random_.Pick(kAcknowledges));
            } else if (kind == 2) {
                Line("%s", random_.Pick(kRawLines));
            } else {
                Line("%s  %s", Clock(), random_.Pick(kMessages));
            }
        }
    }

    void RegisterListing() {
        ++stats_.registerListings;
        // "CALL - REGISTER" in columns 21-35.
        Line("%s  JEDN %02u   CALL - REGISTER  v\xFDpis registr\xF9", Clock(), 1 + random_.Next(16));
        // There are 8 to 64 registers, and the 16 table entries repeat once the count passes 16.
        const uint32_t count = 8 + random_.Next(57);
        for (uint32_t r = 0; r < count; ++r) {
            const auto& reg = kRegisters[r % (sizeof kRegisters / sizeof kRegisters[0])];
            Line("  R%03u  %-12s = %04Xh  %s", r + 1, reg[0], random_.Next(65536), reg[1]);
        }
        Line("---/ konec v\xFDpisu registr\xF9 (%u reg.)", count);
    }

    void NvRamDump() {
        ++stats_.nvRamDumps;
        const uint32_t block = random_.Next(64);
        const uint32_t rows = 12 + random_.Next(53);
        // Rows run from 12 to 64, so the last address, start + rows × 16 − 1, is at most start +
        // 0x3FF and stays inside the block's 0x400 bytes.
        const uint32_t start = block * 0x400;
        Line("UE-NVRAM  blok %u  adresa %04X-%04X", block, start, start + rows * 16 - 1);
        unsigned checksum = 0;
        for (uint32_t row = 0; row < rows; ++row) {
            char hex[16 * 3 + 1];
            char text[17];
            for (int b = 0; b < 16; ++b) {
                const unsigned value = random_.Next(256);
                // The checksum is the sum of all data bytes modulo 0x10000, printed on the block's
                // closing line.
                checksum = (checksum + value) & 0xFFFF;
                std::snprintf(hex + 3 * b, 4, "%02X ", value);
                // The text column copies bytes 0x20 to 0x7E as they are and shows every other byte
                // as '.'.
                text[b] = value >= 0x20 && value < 0x7F ? static_cast<char>(value) : '.';
            }
            // This drops the trailing space of the sixteenth triple, so each row is 4 + 2 + 47 + 2
            // + 16 = 71 bytes.
            hex[16 * 3 - 1] = '\0';
            text[16] = '\0';
            Line("%04X: %s  %s", start + row * 16, hex, text);
        }
        Line("END  blok %u  kontroln\xED sou\xE8" "et %04Xh", block, checksum);
    }

    void NvRamTextListing() {
        ++stats_.nvRamTextListings;
        // "SYS" in columns 18-20.
        Line("%s NVRAM   SYS - parametry syst\xE9mu", Clock());
        const size_t count = sizeof kParameters / sizeof kParameters[0];
        // Every text listing writes all parameters of the table in the same order; only the time
        // stamp varies.
        for (size_t p = 0; p < count; ++p)
            Line("  P%02u  %-24s %s", static_cast<unsigned>(p + 1), kParameters[p][0], kParameters[p][1]);
        Line("---/ konec textov\xE9ho v\xFDpisu");
    }

    std::unique_ptr<FILE, int (*)(FILE*)> file_;
    uint64_t target_;
    Random random_;
    std::string buffer_;
    CaptureStats stats_;
    uint64_t seconds_ = 8 * 3600 + 15 * 60 + 22;
    char clock_[16] = "";
};

}  // namespace

// A file that cannot be created or written throws std::runtime_error, a line out of length range
// throws std::logic_error, and the file is closed either way.
CaptureStats GenerateCapture(const std::string& path, uint64_t targetBytes) {
    Writer writer(path, targetBytes);
    return writer.Write();
}

}  // namespace xkt::bench
