// The viewer's editor keys through real key events: Ctrl+End and Ctrl+Home on a file past the
// control's fixed Home/End distance, Go To to its last byte, the status bar's position, and
// the Find box (its picture goes to the artifacts).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "hexedit/HexEditor.h"
#include "hexview/HexViewWindow.h"

namespace hexview::test {
namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// What the status bar shows of the caret and the selection.
QString ShownPosition(HexViewWindow& w) {
    auto* label = w.findChild<QLabel*>(QStringLiteral("position"));
    return label != nullptr ? label->text() : QStringLiteral("(no position label)");
}

QWidget* ControlWidget(HexViewWindow& w) {
    return dynamic_cast<QWidget*>(w.View()->GetHexEditCtrl().GetWindow());
}

// 2 GiB + 16 bytes, sparse, with a marker in its last byte.
constexpr int64_t kBigSize = (int64_t{1} << 31) + 16;

TEST(HexViewKeys, CtrlEndCtrlHomeAndGoToReachEveryByteOfABigFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.img");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (!f.resize(kBigSize)) GTEST_SKIP() << "no room for a sparse file";
        ASSERT_TRUE(f.seek(kBigSize - 1));
        f.write("\x7E", 1);
    }
    HexViewWindow w;
    QString error;
    ASSERT_TRUE(w.OpenFile(path, &error)) << error.toStdString();
    w.resize(700, 400);
    w.show();
    Settle();
    hexedit::HexEditor& control = w.View()->GetHexEditCtrl();
    QWidget* keys = ControlWidget(w);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(ShownPosition(w), "Offset 00000000  Selected 0 bytes");

    QTest::keyClick(keys, Qt::Key_End);  // the control's own End stops at its fixed distance
    EXPECT_EQ(control.CaretOffset(), 0x7FFFFFFu);
    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(control.CaretOffset(), uint32_t(kBigSize - 1));
    EXPECT_EQ(ShownPosition(w), "Offset 8000000F  Selected 0 bytes");
    QTest::keyClick(keys, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(control.CaretOffset(), 0u);
    QTest::keyClick(keys, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(ShownPosition(w) == "Offset 8000000F  Selected 2,147,483,664 bytes" ||
                ShownPosition(w) == "Offset 8000000F  Selected 2147483664 bytes")
        << ShownPosition(w).toStdString();

    // Go To the last byte, then one past it.
    QTest::keyClick(keys, Qt::Key_G, Qt::ControlModifier);
    hexedit::GoToBox* box = control.GoToBoxWidget();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QTest::keyClicks(box->Field(), "0x80000010");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Note()->text(), "80000010 is outside 00000000-8000000F");
    box->Field()->setText("4000abcd");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(control.CaretOffset(), 0x4000ABCDu);
    EXPECT_EQ(ShownPosition(w), "Offset 4000ABCD  Selected 0 bytes");
}

TEST(HexViewKeys, FindInTheViewerAndAPictureOfTheBox) {
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(4096, '\0');
        bytes.replace(100, 4, "\xDE\xAD\xBE\xEF", 4);
        bytes.replace(3000, 6, "ZELKOR", 6);
        f.write(bytes);
    }
    HexViewWindow w;
    QString error;
    ASSERT_TRUE(w.OpenFile(path, &error));
    w.resize(700, 400);
    w.show();
    Settle();
    hexedit::HexEditor& control = w.View()->GetHexEditCtrl();
    QWidget* keys = ControlWidget(w);
    ASSERT_NE(keys, nullptr);

    QTest::keyClick(keys, Qt::Key_F, Qt::ControlModifier);
    hexedit::FindBox* box = control.FindBoxWidget();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    QTest::keyClicks(box->Field(), "de ad be ef");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    uint32_t b = 0, e = 0;
    ASSERT_TRUE(control.GetSelectionRange(b, e));
    EXPECT_EQ(b, 100u);
    EXPECT_EQ(e, 103u);
    EXPECT_EQ(ShownPosition(w), "Offset 0064  Selected 4 bytes");

    box->TextOption()->setChecked(true);
    box->Field()->setText("ZELKOR");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    ASSERT_TRUE(control.GetSelectionRange(b, e));
    EXPECT_EQ(b, 3000u);
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_EQ(box->Note()->text(), hexedit::HexEditor::kWrappedToStart);
    Settle();
    QDir().mkpath(ZELKOR_ARTIFACTS);
    EXPECT_TRUE(box->grab().save(ZELKOR_ARTIFACTS "/find-box-viewer.png"));
    EXPECT_TRUE(w.grab().save(ZELKOR_ARTIFACTS "/find-match-viewer.png"));

    // F3 from the editor after Esc: the match stays selected and the next one is the same.
    QTest::keyClick(box->Field(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    QTest::keyClick(keys, Qt::Key_F3);
    ASSERT_TRUE(control.GetSelectionRange(b, e));
    EXPECT_EQ(b, 3000u);
    box->Field()->setText("nowhere");
    control.Find("nowhere", true, false);
    ASSERT_TRUE(control.GetSelectionRange(b, e));
    EXPECT_EQ(b, 3000u);
}

}  // namespace
}  // namespace hexview::test
