// The window program's image files in every format: which reader a name picks, the filter the
// file dialogs show, and the outcome codes of a text file load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <utility>

#include "image/RawImageFile.h"
#include "image/WindowImageFile.h"

namespace {

using image::ImageFileKind;

TEST(WindowImageFileTest, TheExtensionPicksTheReader) {
    struct Case {
        const char* path;
        ImageFileKind kind;
        bool known;
    };
    const Case cases[] = {
        {"a.bin", ImageFileKind::Raw, true},      {"a.BIN", ImageFileKind::Raw, true},
        {"a", ImageFileKind::Raw, false},         {"a.dat", ImageFileKind::Raw, false},
        {"a.hex", ImageFileKind::IntelHex, true}, {"a.IHEX", ImageFileKind::IntelHex, true},
        {"a.ihx", ImageFileKind::IntelHex, true}, {"a.s19", ImageFileKind::SRecord, true},
        {"a.s28", ImageFileKind::SRecord, true},  {"a.s37", ImageFileKind::SRecord, true},
        {"a.srec", ImageFileKind::SRecord, true}, {"a.mot", ImageFileKind::SRecord, true},
        {"hex.d/a", ImageFileKind::Raw, false},   {"a.hex.bin", ImageFileKind::Raw, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(image::KindForPath(c.path), c.kind);
        EXPECT_EQ(image::HasKnownExtension(c.path), c.known);
    }
}

TEST(WindowImageFileTest, FilterListsBinFirstThenHexThenSRecordAndMapsBack) {
    EXPECT_EQ(image::ImageFileFilter(),
              "Bin Files (*.bin)|*.bin|Intel HEX (*.hex *.ihex *.ihx)|*.hex;*.ihex;*.ihx|"
              "S-record (*.s19 *.s28 *.s37 *.srec *.mot)|*.s19;*.s28;*.s37;*.srec;*.mot|"
              "All Files (*.*)|*.*||");
    EXPECT_EQ(image::KindForFilter("Bin Files (*.bin)"), ImageFileKind::Raw);
    EXPECT_EQ(image::KindForFilter("Intel HEX (*.hex *.ihex *.ihx)"), ImageFileKind::IntelHex);
    EXPECT_EQ(image::KindForFilter("S-record (*.s19 *.s28 *.s37 *.srec *.mot)"),
              ImageFileKind::SRecord);
    EXPECT_EQ(image::KindForFilter("All Files (*)"), ImageFileKind::Raw);
    EXPECT_EQ(image::KindForFilter(""), ImageFileKind::Raw);
}

// A text file that cannot be used leaves the image's bytes and length as they were and clears
// `loaded`; the code says why.
TEST(WindowImageFileTest, TextFilesThatCannotBeUsedChangeNothing) {
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name);
    };
    // A folder with a text image's name is no file to read.
    const QString folder = dir.filePath("folder.hex");
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString path;
        int32_t status;
        const char* reason;
    };
    const Case cases[] = {
        {dir.filePath("missing.hex"), image::LoadOpenFailed, "Can't open"},
        {folder, image::LoadOpenFailed, "Can't open"},
        {write("huge.hex", QByteArray((1 << 20) + 1, ':')), image::LoadTooLong, "far too large"},
        {write("bad.hex", ":0100000041BF\n:00000001FF\n"), image::LoadMalformed,
         "line 1: bad checksum"},
        {write("empty.hex", ""), image::LoadMalformed, "no end-of-file record"},
        {write("image.srec", "S1130000000102030405060708090A0B0C0D0E0F75\nS9030000FC\n"),
         image::LoadMalformed, "line 1: bad checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        image::EepromImage img;
        img.data.fill(0x77);
        img.validLength = 300;
        img.loaded = 1;
        QString error;
        EXPECT_EQ(image::LoadAnyImageFile(c.path, img, &error), c.status);
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(img.loaded, 0);
        EXPECT_EQ(img.validLength, 300u);
        EXPECT_EQ(img.data[0], 0x77);
    }
}

// Each text format writes the first validLength bytes and reads back exactly those, at the
// image's offsets, leaving the other bytes of the image it is read into.
TEST(WindowImageFileTest, TextFormatsRoundTripAPartialImage) {
    QTemporaryDir dir;
    for (const auto& [name, kind] : {std::pair{"out.hex", ImageFileKind::IntelHex},
                                     std::pair{"out.s19", ImageFileKind::SRecord}}) {
        SCOPED_TRACE(name);
        image::EepromImage img;
        for (uint32_t i = 0; i < 512; ++i) img.data[i] = static_cast<uint8_t>(i * 5 + 1);
        img.validLength = 100;
        QString reason;
        const QString path = dir.filePath(name);
        ASSERT_TRUE(image::SaveAnyImageFile(path, kind, img, &reason)) << reason.toStdString();
        image::EepromImage back;
        back.data.fill(0xA5);
        QString error;
        ASSERT_EQ(image::LoadAnyImageFile(path, back, &error), image::LoadOk)
            << error.toStdString();
        EXPECT_EQ(back.validLength, 100u);
        EXPECT_EQ(back.loaded, 1);
        EXPECT_TRUE(std::equal(back.data.begin(), back.data.begin() + 100, img.data.begin()));
        EXPECT_EQ(back.data[100], 0xA5);
    }
}

}  // namespace
