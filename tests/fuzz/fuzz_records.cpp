// Record files (Intel HEX and Motorola S-records): whatever the text, the readers end with an
// image or a reason, and an image they accept reads back the same from their own output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/IntelHex.h"
#include "image/SRecord.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The bases a file may be read at: image addresses, the EEPROM's own, and one near the top.
constexpr uint32_t kBases[] = {0x0000, 0x1E00, 0xFFFFFE00};

template <typename Parse, typename Format>
void RoundTrip(const std::string& text, Parse parse, Format format) {
    for (uint32_t base : kBases) {
        image::ImageBytes image{};
        image.fill(0xA5);
        const image::ImageBytes before = image;
        std::string error;
        if (!parse(text, base, image, error)) {
            Check(!error.empty());
            Check(image == before);  // a refused file changes nothing
            continue;
        }
        image::ImageBytes back{};
        Check(parse(format(image, base), base, back, error));
        Check(back == image);
    }
}

// The window's partial mode: bytes the file does not give keep their values, and a refused
// file changes nothing.
template <typename ParsePartial>
void Partial(const std::string& text, ParsePartial parse) {
    for (uint32_t base : kBases) {
        image::ImageBytes image{};
        image.fill(0xA5);
        const image::ImageBytes before = image;
        image::GivenBytes given;
        std::string error;
        if (!parse(text, base, image, given, error)) {
            Check(image == before);
            continue;
        }
        for (size_t i = 0; i < image.size(); ++i) {
            if (!given[i]) Check(image[i] == before[i]);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto hexFormat = [](const image::ImageBytes& i, uint32_t b) {
        return image::IntelHex::Format(i, b);
    };
    auto srecFormat = [](const image::ImageBytes& i, uint32_t b) {
        return image::SRecord::Format(i, b);
    };
    RoundTrip(text, image::IntelHex::Parse, hexFormat);
    RoundTrip(text, image::SRecord::Parse, srecFormat);
    Partial(text, image::IntelHex::ParsePartial);
    Partial(text, image::SRecord::ParsePartial);
    return 0;
}
