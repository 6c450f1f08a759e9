// The main window's editor keys: undo and redo through real key events, which image changes
// end the history (EE Read, a file that was read) and which keep it (Save As, a refused file),
// Go To within 1E00-1FFF, and the Find box over the window (its picture goes to the artifacts).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "hexedit/HexEditor.h"
#include "res/ResourceIds.h"
#include "tests/app/AppHarness.h"

namespace {

using apptest::RunProgram;

class MainDialogEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        apptest::ClearStore();
        // EE Read fails at once: the port's device does not exist.
        storage::IniFile ini = apptest::ReadStore();
        ini.SetValue("PORTS", "COM1", dir.filePath("no-such-port"));
        apptest::WriteStoreText(ini.Text());
    }
    QString WriteFile(const QString& name, int size, uint8_t seed) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    apptest::MessageBoxRecorder boxes;
};

TEST_F(MainDialogEditTest, UndoRedoAndWhereTheHistoryEnds) {
    const QString image = WriteFile("image.bin", 512, 0x10);
    const QString tooLong = WriteFile("long.bin", 600, 0);
    const QString saved = dir.filePath("saved.bin");
    apptest::FileDialogScript files({image, saved, tooLong, image});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        hexedit::HexEditor& hex = d.HexEdit();
        QWidget* keys = d.Item(res::IDC_HEXEDIT);
        ASSERT_NE(keys, nullptr);
        QTest::mouseClick(d.Item(res::IDC_FILE_OPEN), Qt::LeftButton);
        ASSERT_EQ(program.image.data[0], 0x10);
        keys->setFocus();

        QTest::keyClicks(keys, "abcd");
        EXPECT_EQ(program.image.data[0], 0xAB);
        EXPECT_EQ(program.image.data[1], 0xCD);
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(program.image.data[1], 0x11);
        EXPECT_EQ(program.image.data[0], 0xAB);
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(program.image.data[0], 0x10);
        QTest::keyClick(keys, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(program.image.data[0], 0xAB);
        EXPECT_EQ(program.image.data[1], 0xCD);

        // Save As keeps the history; the saved file has the edited bytes.
        program.image.validLength = 512;
        QTest::mouseClick(d.Item(res::IDC_SAVE_AS), Qt::LeftButton);
        EXPECT_TRUE(hex.CanUndo());
        // A file that is refused changes no byte and keeps it too.
        QTest::mouseClick(d.Item(res::IDC_FILE_OPEN), Qt::LeftButton);
        EXPECT_EQ(program.image.loadStatus, -31);
        EXPECT_TRUE(hex.CanUndo());
        // A file that is read replaces the bytes: nothing to undo into them.
        QTest::mouseClick(d.Item(res::IDC_FILE_OPEN), Qt::LeftButton);
        EXPECT_EQ(program.image.data[0], 0x10);
        EXPECT_FALSE(hex.CanUndo());
        keys->setFocus();
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(program.image.data[0], 0x10);

        // An EE Read that fails (COM1 leads nowhere here) replaced no byte: the history stays.
        // A completed read ends it (the end-to-end tests read from the simulated adapter).
        QTest::keyClicks(keys, "55");
        EXPECT_TRUE(hex.CanUndo());
        QTest::mouseClick(d.Item(res::IDC_EE_READ), Qt::LeftButton);
        EXPECT_TRUE(hex.CanUndo());
        d.SendSysCommand(platform::SC_CLOSE);
    });
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("\xAB\xCD", 2));
}

TEST_F(MainDialogEditTest, GoToAndFindInTheMainWindow) {
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        hexedit::HexEditor& hex = d.HexEdit();
        for (int i = 0; i < 512; ++i) program.image.data[i] = 0;
        program.image.data[0x1F0] = 0xC0;
        program.image.data[0x1F1] = 0xDE;
        QWidget* keys = d.Item(res::IDC_HEXEDIT);
        keys->setFocus();

        QTest::keyClick(keys, Qt::Key_G, Qt::ControlModifier);
        hexedit::GoToBox* go = hex.GoToBoxWidget();
        ASSERT_NE(go, nullptr);
        QTest::keyClicks(go->Field(), "1e80");
        QTest::keyClick(go->Field(), Qt::Key_Return);
        EXPECT_FALSE(go->isVisible());
        EXPECT_EQ(hex.CaretOffset(), 0x80u);

        QTest::keyClick(keys, Qt::Key_F, Qt::ControlModifier);
        hexedit::FindBox* find = hex.FindBoxWidget();
        ASSERT_NE(find, nullptr);
        QTest::keyClicks(find->Field(), "C0DE");
        QTest::keyClick(find->Field(), Qt::Key_Return);
        uint32_t b = 0, e = 0;
        ASSERT_TRUE(hex.GetSelectionRange(b, e));
        EXPECT_EQ(b, 0x1F0u);
        EXPECT_EQ(e, 0x1F1u);
        QTest::keyClick(find->Field(), Qt::Key_Return);
        EXPECT_EQ(find->Note()->text(), hexedit::HexEditor::kWrappedToStart);
        QDir().mkpath(ZELKOR_ARTIFACTS);
        EXPECT_TRUE(find->grab().save(ZELKOR_ARTIFACTS "/find-box-main.png"));
        find->Field()->setText("C0 DF");
        QTest::keyClick(find->Field(), Qt::Key_Return);
        EXPECT_EQ(find->Note()->text(), "Not found");
        QTest::keyClick(find->Field(), Qt::Key_Escape);
        EXPECT_FALSE(find->isVisible());
        ASSERT_TRUE(hex.GetSelectionRange(b, e));
        EXPECT_EQ(b, 0x1F0u);
        // The editor has the keys again.
        QTRY_VERIFY(keys->hasFocus());
        // Typing Esc in the box did not reach the main window, which is still running.
        EXPECT_TRUE(d.IsInModalRun());
        d.SendSysCommand(platform::SC_CLOSE);
    });
}

}  // namespace
