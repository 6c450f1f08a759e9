// The "BinaryData" clipboard block that Paste reads. Any block yields at most the bytes it holds
// after its count, never more than the count, and exactly the bytes there; a block that Copy
// built from the input's bytes gives those bytes back.
#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hexedit/CopyBlocks.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

constexpr size_t kCountBytes = 4;

uint32_t CountOf(const uint8_t* data) {
    return uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
           (uint32_t{data[3]} << 24);
}

void CheckAnyBlock(const uint8_t* data, size_t size) {
    // A copy of its own, so that AddressSanitizer sees any read past the block.
    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArrayView bytes = hexedit::BinaryBlockBytes(block);
    if (size < kCountBytes) {
        FUZZ_CHECK(bytes.isEmpty(), "a block without a whole count holds nothing");
        return;
    }
    const uint64_t expected = std::min<uint64_t>(CountOf(data), size - kCountBytes);
    FUZZ_CHECK(static_cast<uint64_t>(bytes.size()) == expected,
               "a block yields its count, but never more bytes than it holds");
    FUZZ_CHECK(bytes.isEmpty() || bytes.data() == block.constData() + kCountBytes,
               "the bytes start right after the count");
}

void CheckCopiedBlock(const uint8_t* data, size_t size) {
    if (size == 0) return;
    // The first byte picks the row width; the rest are the copied bytes.
    const uint32_t bytesPerRow = data[0];
    const uint8_t* bytes = data + 1;
    const auto count = static_cast<uint32_t>(size - 1);
    if (count == 0) return;
    QByteArray binary, text;
    FUZZ_CHECK(hexedit::BuildCopyBlocks(bytes, 0, count - 1, bytesPerRow, binary, text),
               "a copy of present bytes builds");
    const QByteArrayView back = hexedit::BinaryBlockBytes(binary);
    FUZZ_CHECK(
        static_cast<uint32_t>(back.size()) == count && std::memcmp(back.data(), bytes, count) == 0,
        "a copied block pastes the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckAnyBlock(data, size);
    CheckCopiedBlock(data, size);
    return 0;
}
