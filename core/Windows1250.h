// Windows-1250 bytes to UTF-8, for output file names handed to the file system.
#pragma once

#include <string>
#include <string_view>

namespace xkt {

// Every byte of `text` as the UTF-8 form of its Windows-1250 character. The five bytes
// that Windows-1250 leaves undefined (0x81 0x83 0x88 0x90 0x98) become U+0081 and so on,
// so that no byte is lost.
std::string Windows1250ToUtf8(std::string_view text);

}  // namespace xkt
