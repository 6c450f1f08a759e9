#pragma once

#include <cstdint>
#include <string>

#include "image/IntelHex.h"

namespace cli {

// How a serial number is laid into the image.
enum class SerialFormat {
    Le,     // binary, least significant byte first
    Be,     // binary, most significant byte first
    Bcd,    // packed decimal, two digits a byte, most significant first
    Ascii,  // decimal digits, padded with '0' on the left
};

// The highest number a counter file may hold: JSON readers keep 63-bit integers exactly.
constexpr uint64_t kMaxSerial = 0x7FFFFFFFFFFFFFFFull;
constexpr uint32_t kMaxSerialSize = 8;
constexpr uint32_t kDefaultSerialSize = 4;

// --serial-at and its companions, checked for form only.
struct SerialOptions {
    bool enabled = false;  // --serial-at was given
    uint32_t offset = 0;   // image index of the field's first byte
    uint32_t size = kDefaultSerialSize;
    SerialFormat format = SerialFormat::Le;
    std::string counterFile;
    uint64_t start = 1;
    bool sizeGiven = false, formatGiven = false, startGiven = false;
};

// True for the option names this file parses.
bool IsSerialOption(const std::string& name);
// Takes one --serial-* option's value. False with `error` filled for a bad value.
bool ParseSerialOption(const std::string& name, const std::string& value, SerialOptions& serial,
                       std::string& error);
// The options taken together: a field inside the image and a counter file to take numbers
// from. False with `error` filled.
bool CheckSerialOptions(const SerialOptions& serial, std::string& error);

// The largest number the field holds.
uint64_t SerialLimit(const SerialOptions& serial);
// Lays `number` (at most SerialLimit) into the image's field.
void StampSerial(uint64_t number, const SerialOptions& serial, image::ImageBytes& image);
// "2 bytes, little-endian" and the like, for messages.
std::string SerialFieldText(const SerialOptions& serial);

// The counter file: the next number on its first line. A number handed to a board is reserved
// in the file ("writing N PID") until its write ends: success makes it used for good (the
// counter moves past it), failure gives it back. Every change happens under an exclusive lock
// (flock on PATH.lock, a file that is never replaced) and replaces the counter file
// atomically, so that boards on several adapters and in several processes never share a number,
// a failed board wastes none, and a crash leaves the old counter or the new one.
class SerialCounter {
  public:
    SerialCounter(std::string path, uint64_t start);

    // Before any port opens: creates a missing counter with the start number, checks that the
    // file reads back and that the number now due is at most `limit`; `next` is that number.
    bool Prepare(uint64_t limit, uint64_t& next, std::string& error);
    // Reserves the lowest number neither used nor reserved. Refused, reserving nothing, when it
    // exceeds `limit`.
    bool Take(uint64_t limit, uint64_t& number, std::string& error);
    // The board holding `number` was written: the number is used for good.
    bool Commit(uint64_t number, std::string& error);
    // The board's write failed: `number` is free again.
    bool Release(uint64_t number, std::string& error);

    const std::string& Path() const { return path_; }

  private:
    struct State;
    template <typename Change>
    bool Locked(Change change, std::string& error);

    std::string path_;
    uint64_t start_;
};

}  // namespace cli
