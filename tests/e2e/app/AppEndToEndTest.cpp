// The program as a user runs it: the main dialog, the transfer dialog, the real serial backend
// and the simulated adapter on a pseudo-terminal, in real time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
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

// Verify from the window: the EEPROM is read into a scratch copy through the transfer dialog;
// the image stays; the box tells the outcome and the differing bytes are marked until the next
// edit. A completed read and a completed write make the image the new reference.
TEST_F(AppEndToEndTest, VerifyComparesTheEepromWithTheImageAndMarksTheDifferences) {
    WriteFile(eeprom, Pattern(3));
    StartSim();
    app::ProgrammerApp program;
    QStringList shown;
    RunProgram(
        program,
        [&](app::MainDialog& d) {
            hexedit::CHexEditBase& hex = d.HexEdit();
            auto verify = [&] { d.BuildEeReadMenu()->actions().front()->trigger(); };
            auto typeAt = [&](uint32_t index, const char* digits) {
                d.Item(res::IDC_HEXEDIT)->setFocus();
                hex.PlaceCaret(index, true);
                QTest::keyClicks(d.Item(res::IDC_HEXEDIT), digits);
            };
            Click(d, res::IDC_EE_READ);
            EXPECT_FALSE(d.isWindowModified());
            verify();
            EXPECT_FALSE(hex.IsMarked(0x23));

            const uint8_t at23 = static_cast<uint8_t>(0x23 * 7 + 3) ^ 0xFF;
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", at23);
            typeAt(0x23, digits);
            typeAt(0x1FF, "00");
            std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(0x1FF * 7 + 3));
            typeAt(0x1FF, digits);
            typeAt(0x40, "00");
            verify();
            EXPECT_EQ(program.image.data[0x23], at23);  // the image is not touched
            EXPECT_TRUE(hex.IsMarked(0x23));
            EXPECT_TRUE(hex.IsMarked(0x40));
            EXPECT_FALSE(hex.IsMarked(0x1FF));
            EXPECT_NE(hex.GetMarkColor(), platform::RGB(176, 0, 0));
            EXPECT_TRUE(d.isWindowModified());
            d.Item(res::IDC_EXIT)->setFocus();
            hex.SetTopRow(1, true);
            QTest::qWait(50);
            d.grab().save(QStringLiteral(ZELKOR_ARTIFACTS "/verify-marks.png"));

            // The next edit ends the verify's marks: the changes are marked again.
            typeAt(0x41, "5");
            EXPECT_EQ(hex.GetMarkColor(), platform::RGB(176, 0, 0));
            EXPECT_TRUE(hex.IsMarked(0x41));

            Click(d, res::IDC_EE_WRITE);
            EXPECT_FALSE(d.isWindowModified());
            EXPECT_FALSE(hex.IsMarked(0x23));
            // The undo history survives EE Write; a completed EE Read ends it.
            EXPECT_TRUE(d.HexEdit().CanUndo());
            Click(d, res::IDC_EE_READ);
            EXPECT_FALSE(d.HexEdit().CanUndo());
            verify();
            Click(d, res::IDC_EXIT);
        },
        90000);
    for (const auto& b : boxes.boxes)
        shown << QString("%1: %2 (%3)")
                     .arg(b.caption, b.text)
                     .arg(b.flags & platform::MB_ICONMASK, 0, 16);
    EXPECT_EQ(shown,
              (QStringList{
                  "EE READ: EEPROM read OK (0)", "EE VERIFY: EEPROM matches the image (40)",
                  "EE VERIFY: 2 bytes differ, first at 1E23 (30)", "EE WRITE: EEPROM write OK (0)",
                  "EE READ: EEPROM read OK (0)", "EE VERIFY: EEPROM matches the image (40)"}));
}

// A read or write cancelled in the transfer dialog leaves the image as it was, still marked as
// changed, and the question still comes at EXIT.
TEST_F(AppEndToEndTest, ACancelledTransferKeepsTheChanges) {
    WriteFile(eeprom, Pattern(3));
    StartSim();
    app::ProgrammerApp program;
    bool stillChanged[2] = {false, false};
    RunProgram(
        program,
        [&](app::MainDialog& d) {
            d.Item(res::IDC_HEXEDIT)->setFocus();
            d.HexEdit().PlaceCaret(4, true);
            QTest::keyClicks(d.Item(res::IDC_HEXEDIT), "5A");
            program.image.validLength = 512;  // complete, so a write would start
            int i = 0;
            for (int button : {res::IDC_EE_READ, res::IDC_EE_WRITE}) {
                // Esc in the transfer dialog as soon as it is up: the worker is asked to stop.
                QTimer::singleShot(150, [] {
                    if (QWidget* w = QApplication::activeModalWidget())
                        QTest::keyClick(w, Qt::Key_Escape);
                });
                Click(d, button);
                stillChanged[i++] = d.isWindowModified() && d.HexEdit().IsMarked(4);
            }
            EXPECT_EQ(program.image.data[4], 0x5A);
            Click(d, res::IDC_EXIT);
        },
        60000);
    EXPECT_TRUE(stillChanged[0]);
    EXPECT_TRUE(stillChanged[1]);
    // Asked before the read (answered Yes) and at EXIT; no transfer reported success.
    EXPECT_EQ(Texts(), (QStringList{app::kDiscardText, app::kDiscardText}));
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::UseTemporaryConfigHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
