// Serial numbers: how they are laid into the image, the options that place them, and the
// counter file that hands them out to several processes at once.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cli/CliOptions.h"
#include "cli/SerialStamp.h"
#include "cli/TraceLog.h"

namespace {

using cli::SerialFormat;

// Reads a whole file as bytes into a string; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes a unique folder under /tmp with mkdtemp and removes it with everything in it when the
// object goes; a failed removal is ignored.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/zelkor-serial-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
    std::string path;
};

// Each row gives a format, field size and number, the exact bytes expected, and the largest number
// the field holds. Binary fields hold 2^(8*size) - 1. BCD holds two digits per byte, so 3 bytes
// hold 999999. ASCII holds one digit per byte and pads with '0'. In 8 bytes the limit is
// kMaxSerial, whose top byte is 0x7F.
TEST(SerialStampTest, EachFormatLaysTheNumberIntoItsFieldOnly) {
    struct Case {
        SerialFormat format;
        uint32_t size;
        uint64_t number;
        std::vector<uint8_t> field;
        uint64_t limit;
    } cases[] = {
        {SerialFormat::Le, 2, 0x1234, {0x34, 0x12}, 0xFFFF},
        {SerialFormat::Be, 2, 0x1234, {0x12, 0x34}, 0xFFFF},
        {SerialFormat::Le, 1, 255, {0xFF}, 255},
        {SerialFormat::Be, 4, 1, {0, 0, 0, 1}, 0xFFFFFFFF},
        {SerialFormat::Bcd, 3, 123456, {0x12, 0x34, 0x56}, 999999},
        {SerialFormat::Bcd, 2, 42, {0x00, 0x42}, 9999},
        {SerialFormat::Ascii, 5, 42, {'0', '0', '0', '4', '2'}, 99999},
        {SerialFormat::Ascii, 1, 7, {'7'}, 9},
        {SerialFormat::Le,
         8,
         cli::kMaxSerial,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         cli::kMaxSerial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " in " + std::to_string(c.size));
        cli::SerialOptions serial;
        serial.enabled = true;
        serial.offset = 100;
        serial.size = c.size;
        serial.format = c.format;
        EXPECT_EQ(cli::SerialLimit(serial), c.limit);
        image::ImageBytes image;
        // The image is filled with 0xEE so the bytes just before and after the field show that
        // nothing outside it was touched.
        image.fill(0xEE);
        cli::StampSerial(c.number, serial, image);
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 100, image.begin() + 100 + c.size), c.field);
        EXPECT_EQ(image[99], 0xEE);
        EXPECT_EQ(image[100 + c.size], 0xEE);
    }
}

TEST(SerialStampTest, OptionsPlaceTheFieldOrNameTheProblem) {
    std::string error;
    auto o = cli::ParseArguments(
        {"write", "a.bin", "--serial-at", "0x1E10", "--serial-size", "2", "--serial-format", "bcd",
         "--serial-file", "n.txt", "--serial-start", "0100"},
        error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->serial.enabled);
    // EEPROM addresses from 0x1E00 map to image offsets, so 0x1E10 becomes 0x10.
    EXPECT_EQ(o->serial.offset, 0x10u);  // the EEPROM address, as an image offset
    EXPECT_EQ(o->serial.size, 2u);
    EXPECT_EQ(o->serial.format, SerialFormat::Bcd);
    EXPECT_EQ(o->serial.counterFile, "n.txt");
    EXPECT_EQ(o->serial.start, 100u);  // decimal, not octal
    // With a leading zero and no 0x the offset is read as decimal 10. The omitted options default
    // to 4 bytes, little-endian, starting at 1.
    o = cli::ParseArguments({"write", "a.bin", "--serial-at", "010", "--serial-file", "n"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->serial.offset, 10u);
    EXPECT_EQ(o->serial.size, 4u);
    EXPECT_EQ(o->serial.format, SerialFormat::Le);
    EXPECT_EQ(o->serial.start, 1u);

    // 512 is past the 0-511 offsets, and 0x1DFF and 0x2000 fall outside the EEPROM addresses.
    // 0x1FFE is offset 510, where the default 4 bytes would end at 514, past the 512-byte image.
    // The rejected start 9223372036854775808 is 2^63, one more than kMaxSerial.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--serial-at", "512"}, "--serial-at needs an image offset 0-511 or an EEPROM address"},
        {{"--serial-at", "0x2000"}, "--serial-at needs"},
        {{"--serial-at", "0x1DFF"}, "--serial-at needs"},
        {{"--serial-at", "-1"}, "--serial-at needs"},
        {{"--serial-at", "0", "--serial-file", "n", "--serial-size", "9"},
         "--serial-size needs a number of bytes from 1 to 8"},
        {{"--serial-at", "0", "--serial-file", "n", "--serial-size", "0"}, "--serial-size needs"},
        {{"--serial-at", "0", "--serial-file", "n", "--serial-format", "hex"},
         "--serial-format needs le, be, bcd or ascii"},
        {{"--serial-at", "0", "--serial-file", "n", "--serial-start", "9223372036854775808"},
         "--serial-start needs a decimal number"},
        {{"--serial-at", "0x1FFE", "--serial-file", "n"}, "runs past the end of the image"},
        {{"--serial-at", "0"}, "--serial-at needs --serial-file"},
        {{"--serial-size", "2"}, "the --serial-* options need --serial-at"},
        {{"--serial-file", "n"}, "need --serial-at"},
        {{"--log", ""}, "--log needs a file name"},
    };
    // Each row is appended to a write command, and only a fragment of the error is matched.
    for (const Case& c : cases) {
        std::vector<std::string> args{"write", "a.bin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(cli::ParseArguments(args, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Where they mean nothing, they are refused rather than ignored.
    const std::vector<std::pair<std::vector<std::string>, const char*>> misplaced = {
        {{"read", "a", "--serial-at", "0", "--serial-file", "n"}, "works with write only"},
        {{"probe", "--loop"}, "--loop works with read, write and verify"},
        {{"ports", "--loop"}, "ports takes no --loop"},
        {{"ports", "--log", "x"}, "ports takes no --log"},
    };
    // Options that mean nothing for a command fail the parse instead of being dropped.
    for (const auto& [args, text] : misplaced) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(cli::ParseArguments(args, error));
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
    // Verify accepts both --loop and --log.
    EXPECT_TRUE(cli::ParseArguments({"verify", "a", "--loop", "--log", "l.jsonl"}, error)) << error;
}

// The counter file's first line is the next free number, and further lines record reservations and
// written numbers. Here 5 is reserved and given back while 6 is written, so the file keeps 5 first
// and notes 6 as written. The next Take hands out 5 again, and committing it leaves 5 and 6
// written with no gap, so the file collapses to 7.
TEST(SerialCounterTest, NumbersAreKeptOnlyForWrittenBoardsAndGivenBackOtherwise) {
    TempDir dir;
    const std::string path = dir.path + "/next.txt";
    cli::SerialCounter counter(path, 5);
    std::string error;
    uint64_t next = 0, a = 0, b = 0, c = 0;
    ASSERT_TRUE(counter.Prepare(1000, next, error)) << error;
    EXPECT_EQ(next, 5u);
    EXPECT_EQ(Slurp(path), "5\n");  // created from the start number

    // Two boards at once get two numbers; the first fails, the second is written.
    ASSERT_TRUE(counter.Take(1000, a, error)) << error;
    ASSERT_TRUE(counter.Take(1000, b, error)) << error;
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 6u);
    ASSERT_TRUE(counter.Release(a, error)) << error;
    ASSERT_TRUE(counter.Commit(b, error)) << error;
    EXPECT_EQ(Slurp(path), "5\nwritten 6\n");
    // The failed board's number goes to the next board; then the counter moves past both.
    ASSERT_TRUE(counter.Take(1000, c, error)) << error;
    EXPECT_EQ(c, 5u);
    ASSERT_TRUE(counter.Commit(c, error)) << error;
    EXPECT_EQ(Slurp(path), "7\n");

    // A number that does not fit is refused and nothing is reserved.
    EXPECT_FALSE(counter.Take(6, a, error));
    EXPECT_NE(error.find("the next serial number 7 does not fit"), std::string::npos) << error;
    EXPECT_FALSE(counter.Prepare(6, next, error));
    EXPECT_EQ(Slurp(path), "7\n");

    // A reservation left by a process that ended without finishing its board is free again.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    std::ofstream(path) << "7\nwriting 7 " << gone << "\n";
    ASSERT_TRUE(counter.Take(1000, a, error)) << error;
    EXPECT_EQ(a, 7u);
    // While this process lives, its reservation holds.
    ASSERT_TRUE(counter.Take(1000, b, error)) << error;
    EXPECT_EQ(b, 8u);

    // A damaged counter is never guessed at.
    for (const char* text : {"", "seven\n", "7\nsomething 8\n", "-3\n"}) {
        SCOPED_TRACE(text);
        std::ofstream(path, std::ios::trunc) << text;
        EXPECT_FALSE(counter.Take(1000, a, error));
        EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
        EXPECT_EQ(Slurp(path), text);
    }
}

// Four processes take 20 numbers each from one file at the same time. Every third take, at i = 0,
// 3, … 18, is given back: 7 per process, so 13 written each and 52 in all. Because given-back
// numbers are handed out again, the written ones must be exactly 1 to 52, leaving the file at 53.
TEST(SerialCounterTest, ProcessesTakingNumbersAtOnceNeverShareOne) {
    TempDir dir;
    const std::string path = dir.path + "/next.txt";
    constexpr int kProcesses = 4;
    constexpr int kEach = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const std::string out = dir.path + "/taken" + std::to_string(p);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            cli::SerialCounter counter(path, 1);
            std::ofstream taken(out);
            std::string error;
            for (int i = 0; i < kEach; ++i) {
                uint64_t n = 0;
                // Any failure ends the child with 1, which the parent's exit status check reports.
                if (!counter.Take(cli::kMaxSerial, n, error)) _exit(1);
                // Every third board fails and gives its number back.
                const bool written = i % 3 != 0;
                if (!(written ? counter.Commit(n, error) : counter.Release(n, error))) _exit(1);
                // _exit runs no destructors, so each number is flushed at once or it could be
                // lost.
                if (written) taken << n << "\n" << std::flush;
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The written boards hold exactly 1..N, each once, and the counter stands after them.
    std::multiset<uint64_t> taken;
    for (int p = 0; p < kProcesses; ++p) {
        std::ifstream in(dir.path + "/taken" + std::to_string(p));
        for (uint64_t n = 0; in >> n;) taken.insert(n);
    }
    const int written = kProcesses * (kEach - (kEach + 2) / 3);
    EXPECT_EQ(taken.size(), size_t(written));
    for (uint64_t n = 1; n <= uint64_t(written); ++n) EXPECT_EQ(taken.count(n), 1u) << n;
    EXPECT_EQ(Slurp(path), std::to_string(written + 1) + "\n");
}

// Each line option must appear in the usage text followed by a space, and in the man page named by
// ZELKOR_MAN_PAGE.
TEST(SerialStampTest, HelpAndManPageDocumentTheLineOptions) {
    const std::string help = cli::UsageText();
    std::ifstream in(ZELKOR_MAN_PAGE);
    ASSERT_TRUE(in) << ZELKOR_MAN_PAGE;
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string option : {"loop", "log", "serial-at", "serial-size", "serial-format",
                                     "serial-file", "serial-start"}) {
        EXPECT_NE(help.find("--" + option + " "), std::string::npos) << option;
        // roff escapes the dashes of options.
        EXPECT_NE(page.find("\\-\\-" + option), std::string::npos) << option;
    }
    EXPECT_NE(page.find("le|be|bcd|ascii"), std::string::npos);
    // The log's keys, as the tool writes them.
    const std::string line = cli::TraceLog::Line(cli::TraceEntry{}, "t");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    for (const QString& key : o.keys()) {
        const std::string k = key.toStdString();
        const bool named = page.find(".B " + k + "\n") != std::string::npos ||
                           page.find(".BR " + k + " ") != std::string::npos;
        EXPECT_TRUE(named) << k;
    }
}

}  // namespace
