/*
 * Tests image::ImageFile's loading and saving of a 512-byte image as raw bytes or as Intel HEX,
 * with the format picked from the file name, and its refusals, which name a reason and keep the
 * caller's buffer as it was. The fixture makes a fresh folder under /tmp for each test and deletes
 * it with its contents afterwards. Put and Fifo create the regular files and named pipes the cases
 * use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <cstdio>
#include <fstream>

#include "image/ImageFile.h"

namespace {

namespace ImageFile = image::ImageFile;

class CliImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zelkor-cli-image-XXXXXX";
        // mkdtemp fills in the XXXXXX inside the local array, so dir_ keeps a copy of the name.
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        {
            std::error_code ignored;
            // Errors are ignored, so a failed cleanup does not fail the test.
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    std::string Put(const std::string& name, const std::string& bytes) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string Fifo(const std::string& name) {
        std::string path = dir_ + "/" + name;
        // The pipe is readable and writable by the owner only.
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    std::string dir_;
};

TEST_F(CliImageFileTest, RawAndIntelHexSaveAndLoadTheSameImage) {
    image::ImageBytes image;
    // For i of 256 or more, the unsigned subtraction wraps and the cast keeps the low byte, e.g. i
    // = 256 gives 255 again.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(255 - i);
    // The names cover upper-case and lower-case extensions and a name with no extension; FormatFor
    // decides which of them count as Intel HEX.
    for (const char* name : {"a.bin", "a.HEX", "a.ihx", "noext"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_ + "/" + name;
        std::string error;
        ASSERT_TRUE(ImageFile::Save(path, 0x1E00, image, error)) << error;
        image::ImageBytes back{};
        ASSERT_TRUE(ImageFile::Load(path, 0x1E00, back, error)) << error;
        EXPECT_EQ(back, image);
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const bool hex = ImageFile::FormatFor(path) == image::FileFormat::IntelHex;
        // An Intel HEX file must begin with a 16-byte data record at 0x1E00: ":10" is the count,
        // "1E00" the address and "00" the record type. A raw file must not begin this way.
        EXPECT_EQ(hex, text.rfind(":101E0000", 0) == 0);
        if (!hex) {
            // A raw file holds exactly the image's 512 bytes.
            EXPECT_EQ(text.size(), 512u);
        }
    }
}

TEST_F(CliImageFileTest, IncompleteOrUnreadableFilesAreRefusedWithAReason) {
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {Put("short.bin", std::string(511, 'x')),
         "holds 511 bytes; an EEPROM image is exactly 512"},
        {Put("long.bin", std::string(513, 'x')), "holds more than 512 bytes"},
        {Put("empty.bin", ""), "holds 0 bytes"},
        {Put("half.hex", ":020000000102FB\n:00000001FF\n"), "gives 2 of the 512 bytes"},
        {dir_ + "/missing.bin", "cannot open"},
        {dir_, "is a directory"},
        {Fifo("pipe.bin"), "is not a regular file"},  // opening it would wait for a writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        image::ImageBytes image;
        // The buffer is prefilled with 0x77, so the check below can tell whether a failed load
        // wrote to it.
        image.fill(0x77);
        std::string error;
        EXPECT_FALSE(ImageFile::Load(c.path, 0, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A failed load must leave the buffer as it was.
        EXPECT_EQ(image[0], 0x77);
    }
}

}  // namespace

namespace {

TEST_F(CliImageFileTest, ASaveNeverReplacesWhatIsNoRegularFile) {
    const std::string pipe = Fifo("pipe.bin");
    image::ImageBytes image{};
    std::string error;
    EXPECT_FALSE(ImageFile::Save(pipe, 0, image, error));
    EXPECT_NE(error.find("cannot write " + pipe), std::string::npos) << error;
    struct stat st {};
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    // The pipe must still be a pipe, not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A read checks where it saves before it opens a port.
    EXPECT_FALSE(ImageFile::CanSaveTo(pipe, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
