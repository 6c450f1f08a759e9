#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/IntelHex.h"

namespace image {

// The CRC-32 of zip and Ethernet (reflected polynomial 0xEDB88320), as production records and
// most tools print it: "cbf43926" for the text "123456789".
uint32_t Crc32(const uint8_t* data, size_t size);

// Fingerprints of the 512-byte image, as lower-case hexadecimal text.
std::string Sha256Hex(const ImageBytes& image);
std::string Crc32Hex(const ImageBytes& image);

}  // namespace image
