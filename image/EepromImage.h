#pragma once

#include <array>
#include <cstdint>

namespace image {

// The image of the target's 512-byte data EEPROM: byte i is the EEPROM byte at 0x1E00 + i.
struct EepromImage {
    static constexpr uint32_t kSize = 512;
    static constexpr uint32_t kBaseAddress = 0x1E00;

    std::array<uint8_t, kSize> data{};  // never moves: the hex editor edits it in place
    uint32_t validLength = 0;           // meaningful bytes, 0 to 512
    int32_t loaded = 0;                 // the last file load filled the image completely
    int32_t loadStatus = 0;             // result of the last file load
};

}  // namespace image
