// The program as a user runs it: the main dialog, the transfer dialog, the real serial backend
// and the simulated adapter on a pseudo-terminal, in real time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "link/PortMap.h"
#include "res/ResourceIds.h"
#include "tests/app/AppHarness.h"
#include "tests/support/AdapterSimProcess.h"

using apptest::RunProgram;

namespace {

QByteArray Pattern(int seed) {
    QByteArray bytes(512, 0);
    for (int i = 0; i < 512; ++i) bytes[i] = static_cast<char>(i * 7 + seed);
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void Click(app::MainDialog& d, int id) {
    QTest::mouseClick(d.Item(id), Qt::LeftButton);
}

QByteArray Image(const app::ProgrammerApp& program) {
    return QByteArray(reinterpret_cast<const char*>(program.image.data.data()), 512);
}

class AppEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        apptest::ClearStore();
        eeprom = dir.filePath("eeprom.bin");
    }

    void StartSim(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--eeprom", eeprom.toStdString()});
        ASSERT_TRUE(sim.Start(options));
        sim.MapToPort(1);
    }

    QStringList Texts() const {
        QStringList t;
        for (const auto& b : boxes.boxes) t << b.text;
        return t;
    }

    QTemporaryDir dir;
    QString eeprom;
    testsupport::AdapterSimProcess sim;
    apptest::MessageBoxRecorder boxes;
};

TEST_F(AppEndToEndTest, ReadPutsTheEepromIntoTheHexEditor) {
    WriteFile(eeprom, Pattern(3));
    StartSim();
    app::ProgrammerApp program;
    RunProgram(
        program,
        [&](app::MainDialog& d) {
            Click(d, res::IDC_EE_READ);  // returns when the transfer dialog has closed
            std::vector<uint8_t> shown(512);
            d.HexEdit().CopyDataOut(shown.data(), 512);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(shown.data()), 512), Pattern(3));
            // "Len:" and "Load Status:" still tell about the last file load.
            EXPECT_EQ(d.GetDlgItemText(res::IDC_LEN), "Not Loaded ! ");
            EXPECT_EQ(d.GetDlgItemText(res::IDC_LOAD_STATUS), "-15 ");
            d.HexEdit().SetSelectionRange(0x20, 0x2F, false, false);
            d.HexEdit().SetHighlightRange(0x43, 0x56, false, true);
            d.grab().save(QStringLiteral(ZELKOR_ARTIFACTS "/main.png"));
            Click(d, res::IDC_EXIT);
        },
        60000);
    EXPECT_EQ(Texts(), QStringList{"EEPROM read OK"});
    EXPECT_EQ(Image(program), Pattern(3));
    EXPECT_EQ(program.image.validLength, 512u);
}

TEST_F(AppEndToEndTest, WriteOfALoadedFileFillsTheEeprom) {
    WriteFile(eeprom, QByteArray(512, '\xFF'));
    QString file = dir.filePath("image.bin");
    WriteFile(file, Pattern(11));
    StartSim();
    apptest::FileDialogScript files({file});
    app::ProgrammerApp program;
    RunProgram(
        program,
        [&](app::MainDialog& d) {
            Click(d, res::IDC_FILE_OPEN);
            EXPECT_EQ(d.GetDlgItemText(res::IDC_LEN), "512 ");
            Click(d, res::IDC_EE_WRITE);
            Click(d, res::IDC_EXIT);
        },
        60000);
    EXPECT_EQ(Texts(), QStringList{"EEPROM write OK"});
    sim.Stop();  // saves the simulated EEPROM
    EXPECT_EQ(ReadFile(eeprom), Pattern(11));
}

TEST_F(AppEndToEndTest, BytesTypedIntoTheHexEditorAreWrittenToTheEeprom) {
    WriteFile(eeprom, QByteArray(512, '\xFF'));
    QString file = dir.filePath("image.bin");
    WriteFile(file, Pattern(11));
    StartSim();
    apptest::FileDialogScript files({file});
    app::ProgrammerApp program;
    RunProgram(
        program,
        [&](app::MainDialog& d) {
            Click(d, res::IDC_FILE_OPEN);
            QApplication::setActiveWindow(&d);
            QWidget* hex = d.Item(res::IDC_HEXEDIT);
            d.Item(res::IDC_EXIT)->setFocus();
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(d.focusWidget(), hex);
            QTest::keyClick(hex, Qt::Key_Down);  // to byte 16
            QTest::keyClicks(hex, "DEadBEef");
            Click(d, res::IDC_EE_WRITE);
            Click(d, res::IDC_EXIT);
        },
        60000);
    EXPECT_EQ(Texts(), QStringList{"EEPROM write OK"});
    sim.Stop();  // saves the simulated EEPROM
    QByteArray expected = Pattern(11);
    expected.replace(16, 4, QByteArray::fromHex("DEADBEEF"));
    EXPECT_EQ(ReadFile(eeprom), expected);
}

TEST_F(AppEndToEndTest, WpoSendsItsCommandBeforeTheHandshake) {
    // The adapter answers the WPO command only when all seven bytes arrived exactly; told to
    // stay silent on it, the connect fails at that step, which shows that the command went out.
    struct Case {
        const char* wpoReply;
        QString box;  // "%1" stands for COM1's device
    };
    const Case cases[] = {
        {"ok", "EEPROM read OK"},
        {"missing", "No answer from the adapter on COM1 (%1): no reply to the WPO command"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wpoReply);
        boxes.boxes.clear();
        WriteFile(eeprom, Pattern(5));
        StartSim({"--wpo-reply", c.wpoReply});
        app::ProgrammerApp program;
        RunProgram(
            program,
            [&](app::MainDialog& d) {
                Click(d, res::IDC_WPO);
                Click(d, res::IDC_EE_READ);
                Click(d, res::IDC_EXIT);
            },
            60000);
        EXPECT_EQ(Texts(), QStringList{QString(c.box).arg(devlink::PortMap::DeviceForNumber(1))});
        sim.Stop();
    }
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseTemporaryConfigHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
