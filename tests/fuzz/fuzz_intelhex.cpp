// The Intel HEX reader and writer. Input: one byte that picks the file's base address (0, the
// EEPROM's own 0x1E00, or any the command line accepts, from the next four bytes), then the
// file's text. A file the reader accepts, written out again, reads back to the same image; and
// whatever image the input's bytes make, the writer's file reads back to it at that base.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "image/IntelHex.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

constexpr uint32_t kEepromBase = 0x1E00;
// The highest base the command line takes: the whole image lies below 4 GiB.
constexpr uint64_t kHighestBase = 0xFFFFFFFFull - (image::EepromImage::kSize - 1);

uint32_t PickBase(const uint8_t*& data, size_t& size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0] % 3;
    ++data, --size;
    if (choice == 0) return 0;
    if (choice == 1 || size < 4) return kEepromBase;
    uint32_t raw = 0;
    std::memcpy(&raw, data, 4);
    data += 4, size -= 4;
    return static_cast<uint32_t>(raw % (kHighestBase + 1));
}

void CheckAcceptedFileRoundTrips(const std::string& text, uint32_t base) {
    image::ImageBytes image{};
    std::string error;
    if (!image::IntelHex::Parse(text, base, image, error)) {
        FUZZ_CHECK(!error.empty(), "a refused file says why");
        return;
    }
    image::ImageBytes again{};
    FUZZ_CHECK(image::IntelHex::Parse(image::IntelHex::Format(image, base), base, again, error),
               "an accepted image, written out, is accepted again");
    FUZZ_CHECK(again == image, "an accepted image, written out, reads back the same");
}

void CheckWrittenImageReadsBack(const uint8_t* data, size_t size, uint32_t base) {
    image::ImageBytes image{};
    std::copy_n(data, std::min(size, image.size()), image.begin());
    image::ImageBytes back{};
    std::string error;
    FUZZ_CHECK(image::IntelHex::Parse(image::IntelHex::Format(image, base), base, back, error),
               "a written image is accepted");
    FUZZ_CHECK(back == image, "a written image reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t base = PickBase(data, size);
    CheckAcceptedFileRoundTrips(std::string(reinterpret_cast<const char*>(data), size), base);
    CheckWrittenImageReadsBack(data, size, base);
    return 0;
}
