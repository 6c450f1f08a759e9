/*
 * Fingerprints an image: a table-free bitwise CRC-32, and SHA-256 through Qt's hash, both as
 * lower-case hexadecimal text.
 */
#include "image/ImageDigest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdio>

namespace image {

namespace {
constexpr uint32_t kCrcPolynomial = 0xEDB88320u;
}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for a set bit, without branching.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kCrcPolynomial & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Sha256Hex(const ImageBytes& image) {
    const QByteArray bytes(reinterpret_cast<const char*>(image.data()),
                           static_cast<qsizetype>(image.size()));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string Crc32Hex(const ImageBytes& image) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x",
                  static_cast<unsigned>(Crc32(image.data(), image.size())));
    return text;
}

}  // namespace image
