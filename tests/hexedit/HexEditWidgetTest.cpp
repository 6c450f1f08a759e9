// The control on the real Qt window, offscreen: scroll bars, wheel, caret, fonts, keys, the
// self-creating window class, and a rendered picture of the main window's configuration.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "HexEditTestSupport.h"
#include "platform/KeyMap.h"
#include "platform/QtWindow.h"
#include "platform/WindowClassRegistry.h"

namespace hexedit::test {
namespace {

using namespace platform;

// Multi-line with a vertical bar, border and tab stop; the fixture creates its window with this
// style, and PlainClassDoesNothingUntilAnObjectAttaches checks that a window made by class name
// keeps it unchanged.
constexpr uint32_t kDialogStyle =
    ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Given to the window at creation; EditNotificationReachesTheParentAsACommand expects this same id
// back in the ParentCommand signal.
constexpr int kControlId = 1029;

// Records the keys the window hands over.
class KeyRecorder : public Probe {
  public:
    // Replaces the base key handler without calling it, so keys sent in this test only get
    // recorded. The Shift state is read at delivery time, so for Shift+A both the VK_SHIFT and the
    // 'A' entries see Shift down.
    void OnKeyDown(uint32_t vk, uint32_t, uint32_t) override {
        keys.push_back(vk);
        shiftDown.push_back(GetWindow()->GetKeyState(VK_SHIFT) < 0);
    }
    // Takes every character and answers 1 for each; nothing reaches the base handler.
    intptr_t OnChar(uint32_t ch, uint32_t, uint32_t) override {
        chars.push_back(ch);
        return 1;
    }
    // Virtual-key codes in the order they arrived.
    std::vector<uint32_t> keys;
    // One entry per element of keys, at the same index: whether Shift was down when that key came.
    std::vector<bool> shiftDown;
    // Character codes from OnChar; keys that make no character, such as Shift or Right, add
    // nothing here.
    std::vector<uint32_t> chars;
};

// A top-level host with the control created the way the main dialog creates it.
template <class Control = Probe>
struct WidgetFixture {
    // The host is 40 pixels larger both ways so the control, placed at (20, 20), lies wholly
    // inside it. Steps run in order: the window is made by class name, then the Probe is attached,
    // then the data and settings are applied, then the host is shown.
    explicit WidgetFixture(QSize size = QSize(560, 200)) {
        host.resize(size.width() + 40, size.height() + 40);
        // kDialogStyle carries WS_VSCROLL, so the window gets a vertical bar once the rows
        // overflow.
        QWidget* w = WindowClassRegistry::Create("CHexEditBase", &host, kDialogStyle, kControlId);
        window = dynamic_cast<QtWindow*>(w);
        EXPECT_NE(window, nullptr);
        window->setGeometry(20, 20, size.width(), size.height());
        EXPECT_TRUE(control.SubclassWindow(dynamic_cast<Window*>(w)));
        data = Ramp(512);
        // 512 ramp bytes at 16 per row make 32 rows, too many for a 200-pixel-high window, which
        // the scroll tests rely on.
        ConfigureLikeMainDialog(control, data.data());
        host.show();
        // Under a window manager the window is placed and exposed a moment later.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        Settle();
    }
    // Several passes of the event loop let posted work run, such as layout and scroll bar updates.
    void Settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Detaches the control while the window still exists; the window is destroyed later, with the
    // host member.
    ~WidgetFixture() { control.UnsubclassWindow(); }

    QWidget host;
    QtWindow* window = nullptr;
    Control control;
    std::vector<uint8_t> data;
};

// The vertical bar counts rows: its range runs from 0 to m_nMaxTopRow, and a page is the number of
// whole rows shown.
TEST(HexEditWidget, ScrollBarsFollowTheLayout) {
    WidgetFixture<> f;
    const LayoutMetrics& m = f.control.m_layout;
    ASSERT_GT(m.lineHeight, 0);
    ASSERT_GT(f.control.m_nMaxTopRow, 0u);
    QScrollBar* v = f.window->verticalScrollBar();
    EXPECT_EQ(f.window->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(v->minimum(), 0);
    EXPECT_EQ(v->maximum(), static_cast<int>(f.control.m_nMaxTopRow));
    EXPECT_EQ(v->pageStep(), m.fullRows);
    // The client area is the viewport: the layout sees its size.
    EXPECT_EQ(m.paintRect.right + 5, f.window->viewport()->width());

    // One step moves the top row by one and a page step by fullRows; with fullRows = 10, for
    // example, the top row goes from 1 to 11.
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.control.m_nTopRow, 1u);
    EXPECT_EQ(v->value(), 1);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(f.control.m_nTopRow, 1u + m.fullRows);
    EXPECT_EQ(v->value(), static_cast<int>(1 + m.fullRows));
    v->triggerAction(QAbstractSlider::SliderToMaximum);  // ignored, as the bar's "bottom"
    EXPECT_EQ(f.control.m_nTopRow, 1u + m.fullRows);
    EXPECT_EQ(v->value(), static_cast<int>(1 + m.fullRows));

    // Tall enough for every row: the bar goes.
    f.window->resize(f.window->width(), 40 * m.lineHeight);
    f.host.resize(f.host.width(), 45 * m.lineHeight);
    f.Settle();
    EXPECT_EQ(f.control.m_nMaxTopRow, 0u);
    EXPECT_EQ(f.window->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// At 200 pixels wide a 16-byte row with its address and character columns does not fit. The
// horizontal bar then counts pixels: a page is the paint width and one step is one glyph width.
TEST(HexEditWidget, NarrowWindowGetsAHorizontalBarInPixels) {
    WidgetFixture<> f(QSize(200, 150));
    ASSERT_GT(f.control.m_nMaxHorzPos, 0u);
    QScrollBar* h = f.window->horizontalScrollBar();
    EXPECT_EQ(f.window->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(h->maximum(), static_cast<int>(f.control.m_nMaxHorzPos));
    EXPECT_EQ(h->pageStep(), f.control.m_layout.paintRect.Width());
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.control.m_nHorzPos, static_cast<uint32_t>(f.control.m_layout.glyphWidth));
}

// A delta of -120 is one notch down, so the top row becomes 1. Then +240, two notches up, would
// give -1, which is clamped to row 0, and the bar follows.
TEST(HexEditWidget, WheelNotchScrollsOneRow) {
    WidgetFixture<> f;
    const QPointF at(50, 50);
    QWheelEvent down(at, f.window->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.window->viewport(), &down);
    EXPECT_EQ(f.control.m_nTopRow, 1u);
    QWheelEvent up(at, f.window->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.window->viewport(), &up);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    EXPECT_EQ(f.window->verticalScrollBar()->value(), 0);
}

// The caret is a block on the high digit of byte 0: one glyph wide and one pixel shorter than a
// line, starting one pixel below the top of the row.
TEST(HexEditWidget, CaretAppearsWithTheFocusOnTheCaretDigit) {
    WidgetFixture<> f;
    QApplication::setActiveWindow(&f.host);
    f.window->setFocus();
    QTRY_VERIFY(f.window->hasFocus());
    f.Settle();
    const LayoutMetrics& m = f.control.m_layout;
    ASSERT_TRUE(f.window->CaretVisible());
    EXPECT_EQ(f.window->CaretRect(), QRect(m.paintRect.left + m.hexLeft, m.paintRect.top + 1,
                                           m.glyphWidth, m.lineHeight - 1));
    // Byte 17 is row 1, column 1. Its column starts 3 glyphs in, and the low digit adds 1, so the
    // caret sits 4 glyph widths in and one line down.
    f.control.PlaceCaret(17, false);
    EXPECT_EQ(f.window->CaretRect().topLeft(),
              QPoint(m.paintRect.left + m.hexLeft + 4 * m.glyphWidth,
                     m.paintRect.top + m.lineHeight + 1));
    f.window->clearFocus();
    f.Settle();
    EXPECT_FALSE(f.window->CaretExists());
}

// A fixed-pitch font set on the window replaces the stock font, and the glyph width becomes the
// advance of '0'. A proportional font is refused, leaving the stored font as it was.
TEST(HexEditWidget, FontsSetOnTheWindowMustBeFixedPitch) {
    WidgetFixture<> f;
    const int stockWidth = f.control.m_layout.glyphWidth;
    QFont big = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    big.setPixelSize(30);
    f.window->setFont(big);
    f.Settle();
    f.window->repaint();
    EXPECT_FALSE(f.control.m_font.IsStock());
    EXPECT_EQ(f.control.m_layout.glyphWidth, QFontMetrics(big).horizontalAdvance('0'));
    EXPECT_NE(f.control.m_layout.glyphWidth, stockWidth);

    const Font before = f.control.m_font;
    QFont sans("DejaVu Sans");
    sans.setPixelSize(12);
    // If no proportional font is found, the rejection part cannot be tested, so the test is
    // skipped.
    if (QFontInfo(sans).fixedPitch()) GTEST_SKIP() << "no proportional font installed";
    f.window->setFont(sans);
    f.Settle();
    EXPECT_EQ(f.control.m_font, before);
}

// Tab stays with the control even though another tab stop exists. Tab and Escape arrive both as
// keys and as characters (9 and 27), while Shift and Right arrive only as keys.
TEST(HexEditWidget, KeysArriveAsVirtualKeysAndCharactersTabIncluded) {
    WidgetFixture<KeyRecorder> f;
    QWidget other(&f.host);  // a second tab stop that must not get the focus
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    QApplication::setActiveWindow(&f.host);
    f.window->setFocus();
    QTRY_VERIFY(f.window->hasFocus());

    QTest::keyClick(f.window, Qt::Key_Tab);
    QTest::keyClick(f.window, 'A', Qt::ShiftModifier);  // Shift goes down first, as on a keyboard
    QTest::keyClick(f.window, Qt::Key_Right);
    QTest::keyClick(f.window, Qt::Key_Escape);
    EXPECT_TRUE(f.window->hasFocus());
    EXPECT_EQ(f.control.keys, (std::vector<uint32_t>{VK_TAB, VK_SHIFT, 'A', VK_RIGHT, VK_ESCAPE}));
    EXPECT_EQ(f.control.shiftDown, (std::vector<bool>{false, true, true, false, false}));
    EXPECT_EQ(f.control.chars, (std::vector<uint32_t>{9, 'A', 27}));
}

// The explicit tab order is before, control, after. Stepping forward from the control lands on
// after, and stepping backward lands on before, not on one of the window's own child widgets.
TEST(HexEditWidget, NextTabItemSkipsTheControlsOwnParts) {
    WidgetFixture<> f;
    QWidget before(&f.host), after(&f.host);
    for (QWidget* w : {&before, &after}) {
        w->setFocusPolicy(Qt::StrongFocus);
        w->show();
    }
    QWidget::setTabOrder(&before, f.window);
    QWidget::setTabOrder(f.window, &after);
    QApplication::setActiveWindow(&f.host);
    f.window->setFocus();
    QTRY_VERIFY(f.window->hasFocus());
    EXPECT_TRUE(f.window->FocusNextTabItem(false));
    QTRY_VERIFY(after.hasFocus());
    f.window->setFocus();
    QTRY_VERIFY(f.window->hasFocus());
    EXPECT_TRUE(f.window->FocusNextTabItem(true));
    QTRY_VERIFY(before.hasFocus());
}

// Letter and digit keys map to their ASCII codes (0x43 is 'C', 0x37 is '7'), a keypad digit maps
// to a different code than the main-row digit, Shift+Backtab maps to VK_TAB, and an unknown key
// maps to 0.
TEST(HexEditWidget, KeyTable) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        uint32_t vk;
    } cases[] = {
        {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR},   {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
        {Qt::Key_Home, Qt::NoModifier, VK_HOME},      {Qt::Key_End, Qt::NoModifier, VK_END},
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT},      {Qt::Key_Up, Qt::NoModifier, VK_UP},
        {Qt::Key_Down, Qt::NoModifier, VK_DOWN},      {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
        {Qt::Key_C, Qt::ControlModifier, 0x43},       {Qt::Key_7, Qt::NoModifier, 0x37},
        {Qt::Key_7, Qt::KeypadModifier, 0x67},        {Qt::Key_F10, Qt::ShiftModifier, 0x79},
        {Qt::Key_Shift, Qt::ShiftModifier, VK_SHIFT}, {Qt::Key_Menu, Qt::NoModifier, VK_APPS},
        {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const auto& kc : cases) {
        QKeyEvent e(QEvent::KeyPress, kc.key, kc.mods);
        EXPECT_EQ(KeyMap::VirtualKey(e), kc.vk) << kc.key;
    }
}

// The "_SC" class builds a control along with its window and installs it as the window's handler,
// so the test can reach the control only through Handler().
TEST(HexEditWidget, SelfCreatingClassBringsAndFreesItsOwnControl) {
    CHexEditBase::RegisterWindowClasses();
    QWidget host;
    host.resize(400, 200);
    QWidget* w =
        WindowClassRegistry::Create("CHexEditBase_SC", &host, ES_MULTILINE | WS_VSCROLL, 7);
    ASSERT_NE(w, nullptr);
    auto* window = dynamic_cast<Window*>(w);
    ASSERT_NE(window, nullptr);
    auto* control = dynamic_cast<CHexEditBase*>(window->Handler());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(window->GetDlgCtrlID(), 7);
    std::vector<uint8_t> bytes = Ramp(64);
    control->SetDataPointer(bytes.data(), 64, true);
    w->setGeometry(0, 0, 400, 200);
    host.show();
    QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    // The default background of the control, not an empty window.
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), QColor(210, 210, 210));
    delete w;  // the control goes with its window (the sanitizer run checks the freeing)
    QCoreApplication::processEvents();
}

// The plain class makes a bare window with no handler attached. With no parent, the unique_ptr is
// its only owner.
TEST(HexEditWidget, PlainClassDoesNothingUntilAnObjectAttaches) {
    CHexEditBase::RegisterWindowClasses();
    std::unique_ptr<QWidget> w(
        WindowClassRegistry::Create("CHexEditBase", nullptr, kDialogStyle, 1));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(dynamic_cast<Window*>(w.get())->Handler(), nullptr);
    EXPECT_EQ(dynamic_cast<Window*>(w.get())->GetStyle(), kDialogStyle);
}

// NotifyParent turns the edit code into one ParentCommand signal carrying the control's id and
// that code.
TEST(HexEditWidget, EditNotificationReachesTheParentAsACommand) {
    WidgetFixture<> f;
    std::vector<std::pair<int, int>> commands;
    QObject::connect(f.window, &QtWindow::ParentCommand,
                     [&](int id, int code) { commands.emplace_back(id, code); });
    f.control.NotifyParent(EN_CHANGE);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(kControlId, static_cast<int>(EN_CHANGE)));
}

// The main window's control as the user sees it, saved for people to look at.
TEST(HexEditWidget, RendersTheMainWindowConfiguration) {
    // Every byte is set to i*7+3, wrapped to 8 bits, and text is copied in at 0x40. Then the
    // highlight is set to 0x23 to 0x4A, the selection to 0x55 to 0x67, and the caret to 0x67,
    // before the image is saved and sampled.
    WidgetFixture<> f(QSize(560, 330));
    const char* sample = "ZELKOR EEPROM image - sample data for the hex editor.";
    for (size_t i = 0; i < 512; ++i) f.data[i] = static_cast<uint8_t>(i * 7 + 3);
    std::copy(sample, sample + std::strlen(sample), f.data.begin() + 0x40);
    f.control.SetHighlightRange(0x23, 0x4A, false, false);
    f.control.SetSelectionRange(0x55, 0x67, false, false);
    QApplication::setActiveWindow(&f.host);
    f.window->setFocus();
    QTRY_VERIFY(f.window->hasFocus());
    f.control.PlaceCaret(0x67, false);
    f.window->update();
    f.Settle();

    const QImage image = f.window->grab().toImage();
    QDir().mkpath(ZELKOR_ARTIFACTS);
    ASSERT_TRUE(image.save(QString(ZELKOR_ARTIFACTS) + "/hexedit.png"));

    const LayoutMetrics& m = f.control.m_layout;
    // The grab covers the whole window, including its frame, so layout coordinates are shifted by
    // the viewport's offset.
    const QPoint origin = f.window->viewport()->geometry().topLeft();
    auto at = [&](int x, int y) { return image.pixelColor(origin + QPoint(x, y)); };
    const QColor grey(208, 208, 208);
    // The hex column's background shows in the space between two bytes; the gap after the
    // column shows the control's own background.
    EXPECT_EQ(at(m.paintRect.left + m.hexLeft + 2 * m.glyphWidth + m.glyphWidth / 2,
                 m.paintRect.top + 10 * m.lineHeight + m.lineHeight / 2),
              grey);
    EXPECT_EQ(at(m.paintRect.left + m.hexWidth + m.hexLeft - 3, m.paintRect.top + 1),
              QColor(210, 210, 210));
    // The red frame's left edge runs 2 pixels before the hex column, from the second row.
    const int frameX = m.paintRect.left + m.hexLeft - 2;
    // Row 3 holds bytes 0x30 to 0x3F, all inside the highlighted range 0x23 to 0x4A.
    EXPECT_EQ(at(frameX, m.paintRect.top + 3 * m.lineHeight), QColor(255, 0, 0));
    // The selection fill (the active highlight colour) lies under the selected bytes.
    const int selY = m.paintRect.top + 5 * m.lineHeight + 1;
    // Row 5, column 5 is byte 0x55, the first selected byte. Glyph 3*5+2 is the space after its
    // two digits, which the fill covers because 0x56 is selected too.
    const int selX = m.paintRect.left + m.hexLeft + (3 * 5 + 2) * m.glyphWidth;  // between digits
    EXPECT_EQ(at(selX, selY), QColor::fromRgb(GetRValue(f.control.m_crActiveSelBack),
                                              GetGValue(f.control.m_crActiveSelBack),
                                              GetBValue(f.control.m_crActiveSelBack)));
}

}  // namespace
}  // namespace hexedit::test
