// Inputs and settings files shared by the batch command's tests.
#pragma once

#include <string>

#include "ExtractionSettings.h"

namespace xkt::test {

// The seven-line worked run of the default settings: line 2 starts the register listing,
// line 4 stops it; line 5 starts the NV RAM dump, line 7 stops it. Line 2 ends right after
// its marker, so a start length of 80 matches it too.
inline std::string WorkedExampleCapture() {
    return "no marker on this line\r\n"
           "TWO" + std::string(17, ' ') + "CALL - REGISTER\r\n"
           "  register data\r\n"
           "   / end of registers\r\n"
           "UE-NVRAM 0000\r\n"
           "0000: 01 02 03\r\n"
           "END\r\n";
}

// The worked run's outputs with the default settings.
inline std::string WorkedExampleRegisters() {
    return "TWO" + std::string(17, ' ') + "CALL - REGISTER\r\n"
           "  register data\r\n" + std::string(70, '-') + "\r\n";
}
inline std::string WorkedExampleDump() {
    return "UE-NVRAM 0000\r\n0000: 01 02 03\r\nEND\r\n" + std::string(70, '-') + "\r\n";
}

// A settings file written by hand: names in other letter case, values out of range, values
// that are no integers, a hex value and an empty output name (standard output).
inline std::string HandWrittenSettingsFile() {
    return "; edited by hand\r\n"
           "[Other]\r\n"
           "Edit1_Text=ignored\r\n"
           "[valuesave]\r\n"
           "edit3_text=registry.txt\r\n"
           "SpinEdit2_Value=95\r\n"
           "SpinEdit7_Value=-5\r\n"
           "SpinEdit8_Value=$3\r\n"
           "Edit2_Text=  END  \r\n"
           "SpinEdit5_Value=0\r\n"
           "SpinEdit6_Value=abc\r\n"
           "Edit7_Text=\"0\"\r\n"
           "Edit8_Text=\r\n"
           "SpinEdit11_Value=x\r\n";
}

// What the settings dialog shows after loading HandWrittenSettingsFile().
inline ExtractionSettings HandWrittenSettings() {
    ExtractionSettings s = ExtractionSettings::Defaults();
    s.registerListing.outputFileName = "registry.txt";
    s.registerListing.start.length = 80;      // 95, brought into 1..80
    s.registerListing.stop = {-5, 3, "END"};  // unbounded; "$3" is hex; the text trimmed
    s.nvRamTextListing.start = {1, 1, "0"};   // 0 raised to 1; "abc" read as 0, raised to 1
    s.nvRamTextListing.outputFileName = "";
    s.nvRamDump.stop.position = 0;            // no integer, unbounded: 0
    return s;
}

}  // namespace xkt::test
