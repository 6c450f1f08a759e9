#include "storage/IniFile.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using storage::IniFile;

namespace {

// Hand-edited values are taken as they stand; only a wholly quoted value is unquoted.
TEST(IniFile, ValuesReadExactlyAsTheyStand) {
    struct Case {
        const char* text;  // after "KEY="
        QString value;
    };
    const Case cases[] = {
        {"/home/me/a,b.bin", "/home/me/a,b.bin"},
        {"9600, 8", "9600, 8"},
        {"  9600, 8  ", "9600, 8"},  // blanks around the value are layout
        {"/dev/serial/by-id/usb-FTDI_FT232R,if00", "/dev/serial/by-id/usb-FTDI_FT232R,if00"},
        {"a;b=c", "a;b=c"},
        {"C:\\dir\\x.bin", "C:\\dir\\x.bin"},
        {"", ""},
        {"\"/home/me/a,b.bin\"", "/home/me/a,b.bin"},
        {"\"say \\\"hi\\\" \\\\ there\"", "say \"hi\" \\ there"},
        {"\"  padded  \"", "  padded  "},
        {"\"tab\\there\\x41\\0101\"",
         "tab\there"
         "AA"},
        {"\"a\" , \"b\"", "\"a\" , \"b\""},  // not one quoted value: as it stands
        {"\"open", "\"open"},
        {"\"escaped end\\\"", "\"escaped end\\\""},
        {"@@at", "@at"},
        {"@at", "@at"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                           "e")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IniFile ini(QByteArray("[SETTINGS]\nKEY=") + c.text + "\n");
        EXPECT_EQ(ini.Value("SETTINGS", "KEY").value_or("<none>").toStdString(),
                  c.value.toStdString());
    }
}

TEST(IniFile, EveryValueReadsBackAsWritten) {
    const QString values[] = {
        "9600",
        "/dev/ttyUSB0",
        "",
        "/home/me/a,b.bin",
        "9600, 8",
        "a;b=c",
        " lead",
        "trail\t",
        "\"quoted\"",
        "back\\slash",
        "line\nbreak",
        "\x01"
        "1f",
        "@at",
        "@@two",
        "#hash",
        "[x]",
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                          "e"),
        QString(QChar(0)) + "0",
    };
    IniFile ini;
    for (const QString& v : values) ini.SetValue("SETTINGS", "K" + QString::number(&v - values), v);
    IniFile back(ini.Text());
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        EXPECT_EQ(back.Value("SETTINGS", "K" + QString::number(&v - values)), v);
        EXPECT_EQ(IniFile::DecodeValue(IniFile::EncodeValue(v)), v);
    }
    // Plain values are written as they are.
    EXPECT_EQ(IniFile::EncodeValue("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(IniFile::EncodeValue("9600"), "9600");
}

// Files written by earlier versions of the program (through QSettings' INI form) read the same,
// and what the program writes now reads the same there, so the file can go back and forth.
// (The one difference: earlier versions wrote a backslash or a quote in a value that needed no
// quotes as an escape, which now reads as it stands.)
TEST(IniFile, FilesStayReadableBothWays) {
    const QString values[] = {"/home/me/a,b.bin",
                              "9600, 8",
                              "plain",
                              "",
                              " pad ",
                              "q\"uote,",
                              "back\\slash;",
                              "@at",
                              QString::fromUtf8("\xC3\xA9t\xC3\xA9")};
    QTemporaryDir dir;
    const QString path = dir.filePath("old.conf");
    {
        QSettings old(path, QSettings::IniFormat);
        for (const QString& v : values)
            old.setValue("SETTINGS/K" + QString::number(&v - values), v);
        old.setValue("SETTINGS/BLOCKDELAY", 20);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    IniFile ini(f.readAll());
    f.close();
    for (const QString& v : values)
        EXPECT_EQ(ini.Value("SETTINGS", "K" + QString::number(&v - values)), v) << v.toStdString();
    EXPECT_EQ(ini.Value("SETTINGS", "BLOCKDELAY"), "20");

    IniFile now;
    for (const QString& v : values) now.SetValue("SETTINGS", "N" + QString::number(&v - values), v);
    const QString nowPath = dir.filePath("new.conf");
    QFile out(nowPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(now.Text());
    out.close();
    QSettings reader(nowPath, QSettings::IniFormat);
    for (const QString& v : values)
        EXPECT_EQ(reader.value("SETTINGS/N" + QString::number(&v - values)).toString(), v)
            << v.toStdString();
}

// Changing values keeps every other line: comments, other sections, keys nobody sets.
TEST(IniFile, ChangesKeepTheRestOfTheFile) {
    IniFile ini(
        "; my notes\r\n"
        "[PORTS]\n"
        "COM1=/dev/ttyUSB0\n"
        "EXTRA=keep me, as is\n"
        "LATIN1=caf\xE9\n"  // not UTF-8: kept byte for byte all the same
        "\n"
        "[SETTINGS]\n"
        "COMNR=1\n"
        "COMNR=3\n");
    EXPECT_EQ(ini.Value("SETTINGS", "COMNR"), "3");  // a repeated key: the last one counts
    EXPECT_EQ(ini.Value("PORTS", "COMNR"), std::nullopt);
    ini.SetValue("SETTINGS", "COMNR", "4");
    ini.SetValue("PORTS", "COM2", "/dev/a,b");
    ini.SetValue("NEW", "KEY", "v");
    EXPECT_EQ(ini.Text().toStdString(),
              "; my notes\r\n"
              "[PORTS]\n"
              "COM1=/dev/ttyUSB0\n"
              "EXTRA=keep me, as is\n"
              "LATIN1=caf\xE9\n"
              "COM2=\"/dev/a,b\"\n"
              "\n"
              "[SETTINGS]\n"
              "COMNR=1\n"
              "COMNR=4\n"
              "\n"
              "[NEW]\n"
              "KEY=v\n");
}

}  // namespace
