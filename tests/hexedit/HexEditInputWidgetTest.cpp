// The control on the real Qt window, offscreen, driven by real mouse and key events: drag with
// auto-scroll on the real timer, capture loss, typing, the Ctrl shortcuts with the real
// clipboard, the context menu, and the window's mends (wheel over its bars, WS_VISIBLE, text
// clipping).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>

#include "HexEditTestSupport.h"
#include "platform/QtSurface.h"
#include "platform/QtWindow.h"
#include "platform/WindowClassRegistry.h"

namespace hexedit::test {
namespace {

using namespace platform;

using Sel = std::pair<uint32_t, uint32_t>;
// Style bits for the control as the main dialog creates it: multiline, vertical scroll bar, border
// and tab stop. The capture-stealing windows below use the same bits.
constexpr uint32_t kDialogStyle =
    ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// Counts the characters the window hands over while behaving as the real control.
class CharCounter : public Probe {
  public:
    // Records every character and then passes it on, so the control behaves unchanged while tests
    // can check what reached OnChar.
    intptr_t OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) override {
        chars.push_back(ch);
        return CHexEditBase::OnChar(ch, repeat, flags);
    }
    std::vector<uint32_t> chars;
};

// The main dialog's control on a shown, active, focused top-level host.
struct InputFixture {
    explicit InputFixture(QSize size = QSize(560, 200)) {
        // The window classes must be registered before Create can look up "CHexEditBase" by name.
        CHexEditBase::RegisterWindowClasses();
        // The host is 40 pixels larger in each direction, so the control at (20, 20) has a
        // 20-pixel margin all round.
        host.resize(size.width() + 40, size.height() + 40);
        QWidget* w = WindowClassRegistry::Create("CHexEditBase", &host, kDialogStyle, 1029);
        window = dynamic_cast<QtWindow*>(w);
        window->setGeometry(20, 20, size.width(), size.height());
        // Attaching the control routes the window's events to it. The destructor detaches it
        // again.
        control.SubclassWindow(window);
        data = Ramp(512);
        // The control edits data's buffer in place, which is why tests compare f.data afterwards.
        // The vector must not be resized while the control holds the pointer.
        ConfigureLikeMainDialog(control, data.data());
        host.show();
        // Under a window manager the window is placed and exposed a moment later.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        QApplication::setActiveWindow(&host);
        window->setFocus();
        // QTRY_VERIFY keeps processing events until focus arrives, or fails the test at its
        // timeout.
        QTRY_VERIFY(window->hasFocus());
        Settle();
        // Each test starts with an empty clipboard, which the menu test's expectation of a
        // disabled Paste relies on.
        QGuiApplication::clipboard()->clear();
    }
    // This runs before the members are destroyed. The control is destroyed before host, which owns
    // the window, so detaching first stops the window from calling into a destroyed control.
    ~InputFixture() { control.UnsubclassWindow(); }
    void Settle() {
        // Five rounds of event processing also deliver events that were posted while earlier
        // events were being handled.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QWidget* Viewport() const { return window->viewport(); }
    // Client point of a byte's digit, from the control's own layout.
    QPoint At(uint32_t index, bool high = true) const {
        // Each byte takes three glyphs (two digits and a space), and the low digit is one glyph
        // further right. A quarter glyph inward keeps the point off the glyph's edge. Example:
        // byte 20, low digit, top row 0 gives row 1, column 4 and glyph 3*4 + 1 = 13, at the
        // vertical middle of row 1.
        const LayoutMetrics& m = control.m_layout;
        const int row = static_cast<int>(index / 16) - static_cast<int>(control.m_nTopRow);
        const int col = static_cast<int>(index % 16);
        return QPoint(m.paintRect.left + m.hexLeft + (3 * col + (high ? 0 : 1)) * m.glyphWidth +
                          m.glyphWidth / 4,
                      m.paintRect.top + row * m.lineHeight + m.lineHeight / 2);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window, static_cast<Qt::Key>(key), mods);
    }

    QWidget host;
    QtWindow* window = nullptr;
    CharCounter control;
    std::vector<uint8_t> data;
};

// Runs `act` on the next popup menu that opens, once it is shown.
void OnNextMenu(std::function<void(QMenu*)> act) {
    // The zero-delay timer fires on the next pass of the event loop, which keeps running while the
    // menu is open, so act runs on the shown menu. It polls up to 200 times, 5 ms apart; a failed
    // ASSERT_NE only leaves the lambda.
    QTimer::singleShot(0, [act] {
        QMenu* menu = nullptr;
        for (int i = 0; i < 200 && menu == nullptr; ++i) {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) QTest::qWait(5);
        }
        ASSERT_NE(menu, nullptr);
        act(menu);
    });
}

// Returns the first action whose text matches exactly, or nullptr.
QAction* ActionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(HexEditInput, ClickDragAndDoubleClickWithTheMouse) {
    InputFixture f;
    // Clicking the low digit of byte 20 puts the caret there on the low nibble and shows it.
    QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, f.At(20, false));
    EXPECT_EQ(f.control.m_nCaretOffset, 20u);
    EXPECT_FALSE(f.control.m_bCaretHighNibble);
    EXPECT_TRUE(f.window->CaretVisible());

    // The press grabs the mouse for the viewport and the release frees it, so the control holds
    // capture only between the two.
    QTest::mousePress(f.Viewport(), Qt::LeftButton, {}, f.At(20));
    EXPECT_EQ(QWidget::mouseGrabber(), f.Viewport());
    QTest::mouseMove(f.Viewport(), f.At(37));
    QTest::mouseRelease(f.Viewport(), Qt::LeftButton, {}, f.At(37));
    EXPECT_EQ(f.control.Selection(), Sel(20, 37));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(f.window->HasCapture());

    f.control.SetHighlightRange(64, 79, false, true);
    // A double click inside the highlight 64..79 selects the whole highlight. Outside any
    // highlight it selects just the clicked byte.
    QTest::mouseDClick(f.Viewport(), Qt::LeftButton, {}, f.At(70));
    EXPECT_EQ(f.control.Selection(), Sel(64, 79));
    QTest::mouseDClick(f.Viewport(), Qt::LeftButton, {}, f.At(90));
    EXPECT_EQ(f.control.Selection(), Sel(90, 90));
}

TEST(HexEditInput, DragAboveTheWindowScrollsOnTheTimerUntilRelease) {
    InputFixture f;
    f.control.SetTopRow(10, true);
    const QPoint press = f.At(12 * 16 + 4);
    QTest::mousePress(f.Viewport(), Qt::LeftButton, {}, press);
    // Moving 60 pixels above the window turns on the auto-scroll. From then on rows scroll on its
    // timer with no further mouse events.
    QTest::mouseMove(f.Viewport(), QPoint(press.x(), -60));
    EXPECT_TRUE(f.control.m_bAutoScrollActive);
    // Waits until the timer has scrolled at least two rows up from row 10.
    QTRY_VERIFY(f.control.m_nTopRow <= 8u);
    // Dragging upward keeps the pressed byte, 12*16 + 4 = 196, as the selection's upper end.
    EXPECT_EQ(f.control.Selection().second, 12u * 16 + 4);
    QTest::mouseRelease(f.Viewport(), Qt::LeftButton, {}, QPoint(press.x(), -60));
    EXPECT_FALSE(f.control.m_bAutoScrollActive);
    const uint32_t top = f.control.m_nTopRow;
    // After the release, 60 ms with no change in the top row shows that the timer has stopped.
    QTest::qWait(60);
    EXPECT_EQ(f.control.m_nTopRow, top);
}

TEST(HexEditInput, CaptureTakenByAnotherWindowOrDeactivationStopsTheAutoScroll) {
    for (const bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "deactivated" : "other window captures");
        InputFixture f;
        f.control.SetTopRow(10, true);
        const QPoint press = f.At(12 * 16);
        QTest::mousePress(f.Viewport(), Qt::LeftButton, {}, press);
        QTest::mouseMove(f.Viewport(), QPoint(press.x(), -60));
        ASSERT_TRUE(f.control.m_bAutoScrollActive);
        QWidget other;
        // A second control-style window under the same host, able to take the mouse capture away.
        QtWindow thief(&f.host, kDialogStyle, 2);
        if (deactivate) {
            other.show();
            QApplication::setActiveWindow(&other);
            QTRY_VERIFY(!f.host.isActiveWindow());
        } else {
            thief.show();
            thief.SetCapture();
        }
        // Either kind of loss must end both the capture and the auto-scroll, without any further
        // mouse event from the test.
        EXPECT_FALSE(f.window->HasCapture());
        EXPECT_FALSE(f.control.m_bAutoScrollActive);
        const uint32_t top = f.control.m_nTopRow;
        QTest::qWait(60);
        EXPECT_EQ(f.control.m_nTopRow, top);
        // Frees the capture so the next iteration starts without a foreign capture.
        thief.ReleaseCapture();
    }
}

TEST(HexEditInput, AutoScrollFromAHeldDoubleClickEndsWhenTheWindowLosesTheMouse) {
    enum class Loss { OtherWindowCaptures, Deactivated, Hidden };
    for (const Loss loss : {Loss::OtherWindowCaptures, Loss::Deactivated, Loss::Hidden}) {
        SCOPED_TRACE(static_cast<int>(loss));
        InputFixture f;
        f.control.SetTopRow(10, true);
        const QPoint pt = f.At(12 * 16);
        // Press, release, and the double click's second press, held and dragged above.
        QTest::mouseClick(f.Viewport(), Qt::LeftButton, {}, pt);
        // Together these give press, release and the double click's second press. That second
        // press stays held while the move drags above the window.
        QTest::mouseDClick(f.Viewport(), Qt::LeftButton, {}, pt);
        QTest::mouseMove(f.Viewport(), QPoint(pt.x(), -60));
        ASSERT_TRUE(f.control.m_bAutoScrollActive);
        QWidget other;
        QtWindow thief(&f.host, kDialogStyle, 2);
        switch (loss) {
            case Loss::OtherWindowCaptures:
                thief.show();
                thief.SetCapture();
                break;
            case Loss::Deactivated:
                other.show();
                QApplication::setActiveWindow(&other);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !f.host.isActiveWindow(); }));
                break;
            case Loss::Hidden:
                // Hiding the window is the third way to lose the mouse, next to another window's
                // capture and deactivation.
                f.window->hide();
                break;
        }
        EXPECT_FALSE(f.control.m_bAutoScrollActive);
        const uint32_t top = f.control.m_nTopRow;
        QTest::qWait(60);
        EXPECT_EQ(f.control.m_nTopRow, top);
        thief.ReleaseCapture();
        // The button goes up elsewhere; the test's own button state is reset with it.
        QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(1, 1));
    }
}

TEST(HexEditInput, TypingAndNavigationKeys) {
    InputFixture f;
    // Starting at 0xFF makes each typed nibble visible. '1' on the high nibble gives 0x1F; '2' on
    // the low nibble then gives 0x12 and moves the caret to byte 1.
    f.data[0] = 0xFF;
    f.control.PlaceCaret(0, true);
    QTest::keyClicks(f.window, "1");
    EXPECT_EQ(f.data[0], 0x1F);
    QTest::keyClicks(f.window, "2");
    EXPECT_EQ(f.data[0], 0x12);
    EXPECT_EQ(f.control.m_nCaretOffset, 1u);
    // Two Shift+Right presses from byte 1 select bytes 1 and 2.
    f.Key(Qt::Key_Right, Qt::ShiftModifier);
    f.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.control.Selection(), Sel(1, 2));
    // End moves to the last byte, 511, clears the selection and scrolls to the last top row.
    f.Key(Qt::Key_End);
    EXPECT_EQ(f.control.m_nCaretOffset, 511u);
    EXPECT_EQ(f.control.Selection(), Sel(kNoIndex, kNoIndex));
    EXPECT_EQ(f.control.m_nTopRow, f.control.m_nMaxTopRow);
    // Enter, Escape and Backspace do nothing and stay with the control.
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Escape);
    f.Key(Qt::Key_Backspace);
    EXPECT_TRUE(f.window->hasFocus());
    EXPECT_EQ(f.data, [] {
        auto v = Ramp(512);
        v[0] = 0x12;
        return v;
    }());
}

TEST(HexEditInput, CtrlShortcutsUseTheClipboardAndTypeNothing) {
    InputFixture f;
    f.control.SetSelectionRange(0x10, 0x12, false, true);
    f.Key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // Copy writes each selected byte as two hex digits, separates them with spaces and ends the
    // line with a newline. Ctrl+Shift+C is expected to give the same text.
    EXPECT_EQ(mime->text(), "10 11 12\n");
    QGuiApplication::clipboard()->clear();
    f.Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "10 11 12\n");

    f.control.SetSelectionRange(kNoIndex, kNoIndex, false, true);
    // With no selection, Ctrl+V writes the three clipboard bytes from the caret at 0xA0 on and
    // selects what it wrote.
    f.control.PlaceCaret(0xA0, true);
    f.Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.data[0xA0], 0x10);
    EXPECT_EQ(f.data[0xA2], 0x12);
    EXPECT_EQ(f.control.Selection(), Sel(0xA0, 0xA2));
    // Ctrl+A selects every byte, 0..511.
    f.Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.control.Selection(), Sel(0, 511));
    // Ctrl with a digit or another hex letter types nothing either.
    f.control.PlaceCaret(0x30, true);
    // Ctrl+1 and Ctrl+B must not write a digit: byte 0x30 keeps its value. Every character that
    // reached OnChar must also be a control code below 0x20.
    f.Key(Qt::Key_1, Qt::ControlModifier);
    f.Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(f.data[0x30], 0x30);
    for (uint32_t ch : f.control.chars) EXPECT_LT(ch, 0x20u) << ch;
}

TEST(HexEditInput, RightButtonReleaseOpensTheMenuAndCopyRuns) {
    InputFixture f;
    f.control.SetSelectionRange(0x20, 0x23, false, true);
    QStringList texts;
    std::vector<bool> enabled;
    // Records the menu's items and whether each is enabled, saves a screenshot, then clicks Copy.
    OnNextMenu([&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            texts << a->text();
            enabled.push_back(a->isEnabled());
        }
        // The open menu over the selection, saved for people to look at.
        QTest::qWait(150);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QStringLiteral(ZELKOR_ARTIFACTS "/hexedit-menu.png"));
        QAction* copy = ActionNamed(menu, "Copy");
        ASSERT_NE(copy, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
    });
    QTest::mousePress(f.Viewport(), Qt::RightButton, {}, f.At(0x21));
    // The menu must open on the release; nothing is open after the press alone.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);  // not on the press
    QTest::mouseRelease(f.Viewport(), Qt::RightButton, {}, f.At(0x21));
    f.Settle();
    // Clicking Copy must copy bytes 0x20..0x23. The right click inside the selection must leave
    // the selection as it was.
    EXPECT_EQ(texts, (QStringList{"Copy", "Paste"}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "20 21 22 23\n");
    EXPECT_EQ(f.control.Selection(), Sel(0x20, 0x23));
}

TEST(HexEditInput, MenuKeyAndShiftF10OpenTheMenuAtTheCorner) {
    for (const bool menuKey : {true, false}) {
        SCOPED_TRACE(menuKey ? "menu key" : "Shift+F10");
        InputFixture f;
        f.control.SetSelectionRange(3, 5, false, true);
        // The caret at byte 40 and a selection elsewhere show that the keyboard menu opens at a
        // fixed point rather than at either of them.
        f.control.PlaceCaret(40, false);
        QPoint shownAt;
        int menus = 0;
        OnNextMenu([&](QMenu* menu) {
            shownAt = menu->pos();
            ++menus;
            menu->close();
        });
        if (menuKey)
            f.Key(Qt::Key_Menu);
        else
            f.Key(Qt::Key_F10, Qt::ShiftModifier);
        f.Settle();
        EXPECT_EQ(menus, 1);
        // The menu opens at point (5, 5) of the viewport, in global coordinates, and leaves the
        // selection and caret unchanged.
        EXPECT_EQ(shownAt, f.Viewport()->mapToGlobal(QPoint(5, 5)));
        EXPECT_EQ(f.control.Selection(), Sel(3, 5));
        EXPECT_EQ(f.control.m_nCaretOffset, 40u);
        // The platform's own keyboard context menu request is not a second menu.
        bool second = false;
        // This check runs 100 ms in, inside the 150 ms wait. It closes any popup it finds so that
        // the wait cannot hang.
        QTimer::singleShot(100, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                second = true;
                popup->close();
            }
        });
        // A keyboard context-menu event, of the kind the platform sends for the menu key, must not
        // open a menu again, because the key itself already did.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                f.window->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.window, &event);
        QTest::qWait(150);
        EXPECT_FALSE(second);
    }
}

TEST(HexEditInput, WheelOverTheScrollBarsScrollsByRows) {
    // At 200 by 150 pixels both scroll bars are shown, which the ASSERT confirms.
    InputFixture f(QSize(200, 150));  // narrow: both bars shown
    for (QScrollBar* bar : {f.window->verticalScrollBar(), f.window->horizontalScrollBar()}) {
        SCOPED_TRACE(bar->orientation() == Qt::Vertical ? "vertical bar" : "horizontal bar");
        ASSERT_TRUE(bar->isVisible());
        f.control.SetTopRow(5, true);
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        // The steps run in sequence from top row 5. One notch down (-120) moves to row 6, two
        // notches to 8, and one notch up back to 7; half a notch (60) leaves it at 7. Over the
        // horizontal bar the wheel scrolls rows as well, and m_nHorzPos stays 0.
        for (const auto& [delta, top] : {std::pair{-120, 6u}, {-240, 8u}, {120, 7u}, {60, 7u}}) {
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
            EXPECT_EQ(f.control.m_nTopRow, top) << delta;
        }
        EXPECT_EQ(f.control.m_nHorzPos, 0u);
    }
}

TEST(HexEditInput, CreateShowsTheWindowOnlyWithWsVisible) {
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    CHexEditBase shown, hidden, early;
    // Only the control created with WS_VISIBLE is shown. The other starts hidden but can still be
    // shown later.
    ASSERT_TRUE(
        shown.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, Rect{0, 0, 100, 50}, &parent, 1));
    ASSERT_TRUE(hidden.Create(WS_CHILD | ES_MULTILINE, Rect{0, 60, 100, 110}, &parent, 2));
    auto widget = [](CHexEditBase& c) { return dynamic_cast<QWidget*>(c.GetWindow()); };
    EXPECT_TRUE(widget(shown)->isVisible());
    EXPECT_FALSE(widget(hidden)->isVisible());
    widget(hidden)->show();
    EXPECT_TRUE(widget(hidden)->isVisible());

    // Created before its parent is shown: visible with the parent, or not at all.
    QWidget later;
    CHexEditBase withStyle, without;
    ASSERT_TRUE(withStyle.Create(WS_CHILD | WS_VISIBLE, Rect{0, 0, 50, 50}, &later, 3));
    ASSERT_TRUE(without.Create(WS_CHILD, Rect{0, 0, 50, 50}, &later, 4));
    // Showing the parent shows only the child that was created with WS_VISIBLE.
    later.show();
    EXPECT_TRUE(widget(withStyle)->isVisible());
    EXPECT_FALSE(widget(without)->isVisible());
}

TEST(HexEditInput, SurfaceTextStaysInsideItsRectangle) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    int right = 0;
    {
        QtSurface dc(&image);
        dc.SetBkMode(Surface::Transparent);
        dc.SetTextColor(RGB(0, 0, 0));
        // The rectangle is three '0' glyphs wide, narrower than the six characters drawn.
        right = 10 + 3 * dc.GetCharWidth('0');
        // A 5-digit address in a rectangle for 3 characters: the rest must not show.
        dc.DrawText(Rect{10, 5, right, 5 + dc.GetTextExtent("0").cy}, "1E000:", 0x820);
    }
    // Every pixel from the rectangle's right edge onward must still be white: nothing may spill
    // past the clip.
    for (int x = right; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    // Some ink inside the rectangle shows the text was drawn at all, so the white check above
    // cannot pass on an untouched image.
    bool inked = false;
    for (int x = 10; x < right && !inked; ++x)
        for (int y = 5; y < 30 && !inked; ++y) inked = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace hexedit::test
