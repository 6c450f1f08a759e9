// The settings file reader. Input: the file's text, then (each after a NUL byte) values the
// program stores under its own keys. Whatever the file holds, the values stored read back the
// same, from the object and from the text it writes; keys not stored keep the values they had;
// and an unchanged file is written back byte for byte.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "storage/IniFile.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// The sections and keys the programs keep in their settings file.
const std::pair<const char*, const char*> kKeys[] = {
    {"SETTINGS", "COMNR"},      {"SETTINGS", "BAUDRATE"}, {"SETTINGS", "FILENAME"},
    {"SETTINGS", "BLOCKDELAY"}, {"SETTINGS", "WPO"},      {"PORTS", "COM1"},
    {"PORTS", "COM2"},          {"PORTS", "COM3"},        {"PORTS", "COM4"},
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

std::vector<std::optional<QString>> ReadAll(const storage::IniFile& ini) {
    std::vector<std::optional<QString>> values;
    for (const auto& [section, key] : kKeys)
        values.push_back(ini.Value(QString::fromLatin1(section), QString::fromLatin1(key)));
    return values;
}

void CheckUnchangedTextIsKept(const QByteArray& text, const storage::IniFile& ini) {
    QByteArray expected = text;
    if (!expected.isEmpty() && !expected.endsWith('\n')) expected += '\n';
    FUZZ_CHECK(ini.Text() == expected, "an unchanged file is written back as it was");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split('\0');
    const QByteArray text(parts[0].constData(), parts[0].size());

    storage::IniFile ini(text);
    CheckUnchangedTextIsKept(text, ini);
    std::vector<std::optional<QString>> expected = ReadAll(ini);

    // Values are stored the way the program stores them: text taken from UTF-8.
    for (qsizetype i = 1; i < parts.size() && static_cast<size_t>(i - 1) < kKeyCount; ++i) {
        const QString value = QString::fromUtf8(parts[i]);
        FUZZ_CHECK(storage::IniFile::DecodeValue(storage::IniFile::EncodeValue(value)) == value,
                   "an encoded value decodes to itself");
        const auto& [section, key] = kKeys[i - 1];
        ini.SetValue(QString::fromLatin1(section), QString::fromLatin1(key), value);
        expected[static_cast<size_t>(i - 1)] = value;
    }

    FUZZ_CHECK(ReadAll(ini) == expected, "stored values read back; others keep theirs");
    const storage::IniFile reread(ini.Text());
    FUZZ_CHECK(ReadAll(reread) == expected, "the written file reads back the same values");
    return 0;
}
