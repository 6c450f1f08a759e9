/*
 * Tests LoadImageFile and SaveImageFile against real files in a temporary directory owned by the
 * fixture. Each test prefills an EepromImage with a known byte, length and loaded flag, runs a
 * load or save, then checks the status, validLength, loaded and every byte. A load copies in only
 * the bytes the file holds. A file over 512 bytes, or a path that can't be opened, leaves the data
 * and length as they were. A save writes exactly validLength bytes under the name given, and a
 * failed save reports a reason.
 */
#include "app/ImageFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using devlink::EepromImage;

namespace {

class ImageFileTest : public ::testing::Test {
  protected:
    // Each fixture instance gets a fresh directory, which is removed with the fixture, so file
    // names can repeat across tests.
    QTemporaryDir dir;

    QString Write(const QString& name, const std::vector<uint8_t>& bytes) {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // Byte i is seed + 7*i, truncated to 8 bits; for example, seed 3 gives 3, 10, 17, 24, and so
    // on.
    static std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
        return v;
    }

    // A known fill, length and loaded flag let a test see whether a load touched each field.
    static EepromImage Filled(uint8_t value, uint32_t validLength) {
        EepromImage image;
        image.data.fill(value);
        image.validLength = validLength;
        image.loaded = 1;
        return image;
    }

    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

TEST_F(ImageFileTest, LoadBySize) {
    struct Case {
        size_t size;
        int32_t status;
        uint32_t validLength;  // expected afterwards (the image starts with 77)
        int32_t loaded;
        size_t replaced;  // leading bytes taken from the file
    };
    // Files of 0 to 512 bytes load, and validLength becomes the file size, even when that is 0.
    // Files of 513 or 600 bytes are refused: loaded drops to 0, but the 0xEE bytes and the length
    // 77 stay.
    const Case cases[] = {
        {512, app::LoadOk, 512, 1, 512},   {100, app::LoadOk, 100, 1, 100},
        {0, app::LoadOk, 0, 1, 0},         {511, app::LoadOk, 511, 1, 511},
        {513, app::LoadTooLong, 77, 0, 0}, {600, app::LoadTooLong, 77, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto bytes = Pattern(c.size, 3);
        QString path = Write(QString("img%1.bin").arg(c.size), bytes);
        EepromImage image = Filled(0xEE, 77);
        EXPECT_EQ(app::LoadImageFile(path, image), c.status);
        EXPECT_EQ(image.validLength, c.validLength);
        EXPECT_EQ(image.loaded, c.loaded);
        // For example, a 100-byte file replaces bytes 0..99, and bytes 100..511 keep 0xEE.
        for (size_t i = 0; i < EepromImage::kSize; ++i) {
            uint8_t want = i < c.replaced ? bytes[i] : 0xEE;
            ASSERT_EQ(image.data[i], want) << "byte " << i;
        }
    }
}

TEST_F(ImageFileTest, UnopenablePathsLeaveTheImageAlone) {
    // An empty path, a file that doesn't exist and a directory must all be refused.
    std::vector<QString> paths = {QString(), dir.filePath("missing.bin"), dir.path()};
#ifndef _WIN32
    // A FIFO without a writer would block a plain open; it must be refused at once.
    QString fifo = dir.filePath("pipe.bin");
    // If the FIFO can't be created, the test stops here, since the checks below would be
    // meaningless without it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    paths.push_back(fifo);
#endif
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EepromImage image = Filled(0x5A, 300);
        EXPECT_EQ(app::LoadImageFile(path, image), app::LoadOpenFailed);
        EXPECT_EQ(image.loaded, 0);
        EXPECT_EQ(image.validLength, 300u);
        EXPECT_EQ(image.data[0], 0x5A);
        EXPECT_EQ(image.data[511], 0x5A);
    }
}

TEST_F(ImageFileTest, SaveWritesValidLengthBytesUnderTheGivenName) {
    // A length of 0 must still produce a file, but an empty one.
    for (uint32_t length : {512u, 100u, 0u}) {
        SCOPED_TRACE(length);
        EepromImage image = Filled(0, length);
        auto bytes = Pattern(512, 9);
        std::copy(bytes.begin(), bytes.end(), image.data.begin());
        QString path = dir.filePath(QString("saved%1").arg(length));  // no extension added
        QString reason;
        ASSERT_TRUE(app::SaveImageFile(path, image, &reason)) << reason.toStdString();
        QByteArray written = ReadAll(path);
        ASSERT_EQ(written.size(), static_cast<int>(length));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), length), written);
        EXPECT_FALSE(QFile::exists(path + ".bin"));
    }
}

TEST_F(ImageFileTest, SaveAndLoadRoundTrip) {
    EepromImage image = Filled(0, 512);
    for (int i = 0; i < 512; ++i) image.data[i] = static_cast<uint8_t>(255 - i);
    QString path = dir.filePath("round.bin");
    ASSERT_TRUE(app::SaveImageFile(path, image, nullptr));
    // A default-constructed image must come back byte for byte equal after a full 512-byte save.
    EepromImage back;
    EXPECT_EQ(app::LoadImageFile(path, back), app::LoadOk);
    EXPECT_EQ(back.data, image.data);
    EXPECT_EQ(back.validLength, 512u);
}

TEST_F(ImageFileTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    QString path = Write("keep.bin", Pattern(512, 1));
    EepromImage image = Filled(0xAB, 512);
    // The target exists as a directory's child that can't be created: a path under a file.
    QString reason;
    // On failure, the reason out-parameter must be filled so that callers can show it.
    EXPECT_FALSE(app::SaveImageFile(path + "/inner.bin", image, &reason));
    EXPECT_FALSE(reason.isEmpty());
    // Saving over a directory fails too, and the directory survives.
    EXPECT_FALSE(app::SaveImageFile(dir.path(), image, &reason));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    // Neither failed save may touch the existing file, which still holds its 512 bytes.
    EXPECT_EQ(ReadAll(path).size(), 512);
}

}  // namespace
