// The link on a real QLabel that a dialog template created, offscreen: size, colours, pointer,
// keys, tooltip and what a click opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <map>

#include "hyperlink/CHyperLink.h"
#include "platform/Dialog.h"
#include "platform/SysColor.h"
#include "tests/support/BeepRecorder.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/UrlRecorder.h"

namespace {

using hyperlink::CHyperLink;
using namespace platform;

// Control id the template gives the link's static; the fixture and tests find the QLabel through
// ItemAs and this id.
constexpr int kLinkId = 1037;
// Caption of the static, and so also the link's target once attached, since the FitToText test
// shows GetLink returning the caption when no target was set.
const QString kAddress = QStringLiteral("https://www.zelkor.example/docs");

// A dialog with one link-to-be and an OK button; it counts what reaches its OK and Cancel.
class LinkDialog : public Dialog {
  public:
    // Builds the dialog and its controls from the template at once, so the fixture can look up the
    // label in its initialiser list.
    explicit LinkDialog(const DialogTemplate& t) : Dialog(t) {}
    // Counted by the overrides below; the key tests compare these with the expected number of OK
    // and Cancel actions per key.
    int oks = 0;
    int cancels = 0;

  protected:
    // Only counts, without calling the base handler, so Enter or Escape leave the dialog open and
    // countable.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
};

// The static is 170 by 20 dialog units, wider than the address in the dialog font; FitToText
// asserts this so a shrink can be seen. The alignment style is ORed with notify and no-prefix
// flags.
DialogTemplate LinkTemplate(uint32_t staticStyle) {
    DialogTemplate t;
    t.caption = QStringLiteral("Links");
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 200;
    t.cy = 100;
    t.fontName = QStringLiteral("MS Sans Serif");
    t.items.push_back(MakeItem(kLinkId, ItemKind::Static, kAddress,
                               SS_NOTIFY | SS_NOPREFIX | staticStyle, 10, 10, 170, 20));
    // A second, tab-stop control so the tests can move the focus away from the link.
    t.items.push_back(
        MakeItem(IDOK, ItemKind::PushButton, QStringLiteral("OK"), WS_TABSTOP, 10, 70, 40, 14));
    return t;
}

// Members are destroyed in reverse order of declaration, so link, declared last, goes before label
// and dialog; reordering them would leave the link attached to a destroyed label.
struct LinkFixture {
    explicit LinkFixture(uint32_t staticStyle = SS_LEFT, uint32_t addFlags = 0)
        : dialog(LinkTemplate(staticStyle)), label(dialog.ItemAs<QLabel>(kLinkId)) {
        // Taken before SubclassWindow, because attaching can resize the label (auto size is on
        // unless removed), and the fit tests compare with this pre-attach rectangle.
        before = label->geometry();
        // Flags are added before attaching so the attach already sees them; for example
        // LinkNoHandCursor must be present before SubclassWindow to keep the hand from loading.
        link.ChangeStyleFlags(0, addFlags, false);
        EXPECT_TRUE(link.SubclassWindow(label));
    }
    // Waits for the window to become active, since the focus, capture and colour checks below
    // depend on an active dialog.
    void Show() {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Centre in the label's own coordinates, the form QTest and SendMove expect.
    QPoint Inside() const { return label->rect().center(); }

    LinkDialog dialog;
    QLabel* label;
    QRect before;
    CHyperLink link;  // detaches before the dialog goes
};

// Which of the four link colours the label's text is drawn in: the one with the most pixels of
// exactly that colour in a rendering (the underline alone gives a solid run of them).
enum class Shown { Link, Active, Visited, Hover, None };
// Counts, for each link colour, the pixels that match it exactly, then keeps the colour with the
// largest count above five. If crLink matches 40 pixels and the rest match none, the result is
// Link; if nothing exceeds five, None.
Shown ShownColour(QLabel* label) {
    // Reads the class-wide colours at call time, so the result follows any SetLinkColors made
    // earlier in a test.
    CHyperLink::LinkColors c{};
    CHyperLink::GetLinkColors(c);
    const std::pair<COLORREF, Shown> colours[] = {{c.crLink, Shown::Link},
                                                  {c.crActive, Shown::Active},
                                                  {c.crVisited, Shown::Visited},
                                                  {c.crHover, Shown::Hover}};
    // Converted to RGB32 so every pixel reads as opaque red, green and blue, comparable with the
    // COLORREF channels.
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<Shown, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel counts once for each entry it matches, so two equal colours in the table
            // both collect the same pixels.
            for (auto [colour, which] : colours)
                if (qRed(p) == GetRValue(colour) && qGreen(p) == GetGValue(colour) &&
                    qBlue(p) == GetBValue(colour))
                    ++counts[which];
        }
    }
    Shown best = Shown::None;
    // The starting bar for the comparison below; a colour needs at least six matching pixels to be
    // chosen.
    int most = 5;  // a few stray pixels are not text
    for (auto [which, n] : counts)
        if (n > most) best = which, most = n;
    return best;
}

// The answer to an open arrives from the event loop.
bool WaitForVisit(const CHyperLink& link) {
    // Polls while running the event loop, giving up after 5000 ms and returning false.
    return QTest::qWaitFor([&] { return link.GetVisited(); }, 5000);
}

// Delivers a buttonless move synchronously to w, also for points outside it such as (-20, -20),
// the way a widget holding the capture sees the pointer leave.
void SendMove(QWidget* w, QPoint pos) {
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The label Qt shows tooltips in.
QLabel* ToolTipLabel() {
    // Qt's tooltip widget is found by its class name among visible top-level widgets, since it is
    // not reachable any other way.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) return qobject_cast<QLabel*>(w);
    return nullptr;
}

// The text a person reads in the tooltip, after any markup has been applied.
QString ShownToolTip() {
    const QLabel* label = ToolTipLabel();
    if (!label) return {};
    // Follows QLabel's own rule: rich text if set so, or if AutoText and the text looks like
    // markup.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument doc;
    // Parsing the markup and taking the plain text gives what is read on screen, so escaped markup
    // compares equal to the raw target.
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// ---- Size ------------------------------------------------------------------------------------

struct FitCase {
    // Used as the test name and as the printed parameter.
    const char* name;
    uint32_t style;
};

// Makes gtest print the case name in failure messages, not the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitToText : public ::testing::TestWithParam<FitCase> {};

// Attaching with the default flags shrinks the static to its text and keeps the edge its alignment
// pins.
TEST_P(FitToText, ShrinksTheStaticToItsTextKeepingTheAlignedEdge) {
    const FitCase& c = GetParam();
    LinkFixture f(c.style);
    const QRect was = f.before;
    const QRect now = f.label->geometry();
    const QFontMetrics fm(f.label->font());
    // Expected width of the fitted label: the address's advance in the label's final, underlined
    // font.
    const int cx = fm.horizontalAdvance(kAddress);
    const int cy = fm.height();
    // Without this, a static already as narrow as its text would pass the width check without any
    // fitting.
    ASSERT_LT(cx, was.width()) << "the static must start wider than its text";

    EXPECT_EQ(f.link.GetLink(), kAddress) << "the target is the caption";
    EXPECT_TRUE(f.label->font().underline());
    // Odd leftovers split unevenly, so centred sizes may be one pixel larger.
    EXPECT_NEAR(now.width(), cx, 1);
    EXPECT_NEAR(now.height(), cy, 1);
    // The branches go by the horizontal bits; the CenterImage case has none, so it falls to the
    // last branch: its left edge is kept and, below, its vertical centre.
    if (c.style & SS_CENTER) {
        EXPECT_NEAR(now.center().x(), was.center().x(), 1);
    } else if (c.style & SS_RIGHT) {
        EXPECT_EQ(now.right(), was.right());
    } else {
        EXPECT_EQ(now.left(), was.left());
    }
    // Only SS_CENTERIMAGE moves the top; every other case keeps the top edge exactly.
    if (c.style & SS_CENTERIMAGE)
        EXPECT_NEAR(now.center().y(), was.center().y(), 1);
    else
        EXPECT_EQ(now.top(), was.top());
}

// The name lambda gives each instance a readable suffix such as FitToText/Center.
INSTANTIATE_TEST_SUITE_P(Alignments, FitToText,
                         ::testing::Values(FitCase{"Left", SS_LEFT}, FitCase{"Center", SS_CENTER},
                                           FitCase{"Right", SS_RIGHT},
                                           FitCase{"CenterImage", SS_CENTERIMAGE}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HyperLink, WithoutAutoSizeTheStaticKeepsItsPlace) {
    DialogTemplate t = LinkTemplate(SS_LEFT);
    LinkDialog dialog(t);
    auto* label = dialog.ItemAs<QLabel>(kLinkId);
    const QRect before = label->geometry();
    CHyperLink link;
    // Removing LinkAutoSize before attaching shows that auto size is on by default, as the fixture
    // fits without adding it.
    link.ChangeStyleFlags(CHyperLink::LinkAutoSize, 0, false);
    link.SubclassWindow(label);
    EXPECT_EQ(label->geometry(), before);
    // Turning it on later fits at once.
    link.ChangeStyleFlags(0, CHyperLink::LinkAutoSize, true);
    EXPECT_EQ(label->width(), QFontMetrics(label->font()).horizontalAdvance(kAddress));
}

// ---- Colours ---------------------------------------------------------------------------------

TEST(HyperLink, ColourFollowsHoverClickFocusAndVisit) {
    // While this recorder lives, opens land in its opened list, so the click below can be checked
    // without starting a browser.
    testsupport::UrlRecorder browser;
    LinkFixture f;
    f.Show();
    EXPECT_EQ(ShownColour(f.label), Shown::Link);

    // Hovering captures the pointer, but by default does not change the colour.
    QTest::mouseMove(f.label, f.Inside());
    // The label holds the mouse capture while the pointer is over it, which is how it later sees
    // the pointer leave.
    EXPECT_EQ(QWidget::mouseGrabber(), f.label);
    EXPECT_EQ(ShownColour(f.label), Shown::Link);

    // Turned on while the pointer already hovers; the next move shows the hover colour.
    ASSERT_TRUE(f.link.ChangeStyleFlags(0, CHyperLink::LinkHoverColor, true));
    // One pixel off the last position, so the move is a change and not the same point again.
    QTest::mouseMove(f.label, f.Inside() + QPoint(1, 0));
    EXPECT_EQ(ShownColour(f.label), Shown::Hover);

    // Leaving gives the pointer back and the link colour returns.
    SendMove(f.label, QPoint(-20, -20));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(ShownColour(f.label), Shown::Link);

    // A click opens on release, takes the focus and shows the active colour while it stays.
    QTest::mouseClick(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    // Exactly one open per click, with the caption as the URL.
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0], QUrl(kAddress));
    EXPECT_TRUE(f.label->hasFocus());
    // Visited is set from the event loop after the open answers, so the test waits for it.
    EXPECT_TRUE(WaitForVisit(f.link));
    QTest::mouseMove(f.label, f.Inside());
    // With focus held and the pointer over the link, the order of precedence is hover, then
    // active, then visited.
    EXPECT_EQ(ShownColour(f.label), Shown::Hover) << "hover comes before active";
    SendMove(f.label, QPoint(-20, -20));
    EXPECT_EQ(ShownColour(f.label), Shown::Active) << "active comes before visited";

    // Moving the focus ends the active state, so only the visited colour remains.
    f.dialog.Item(IDOK)->setFocus();
    EXPECT_EQ(ShownColour(f.label), Shown::Visited);
}

TEST(HyperLink, LosingTheFocusWhileHoveredEndsTheHoverColour) {
    LinkFixture f(SS_LEFT, CHyperLink::LinkHoverColor);
    f.Show();
    // The link gets the focus first, so the focus change below is a real loss.
    f.label->setFocus();
    SendMove(f.label, f.Inside());
    ASSERT_EQ(ShownColour(f.label), Shown::Hover);

    // The pointer has not moved, yet losing the focus ends the hover colour.
    f.dialog.Item(IDOK)->setFocus();
    EXPECT_EQ(ShownColour(f.label), Shown::Link) << "neither hovered nor active any more";
    // The capture stays, so the next move over the link takes up the hover again.
    EXPECT_EQ(QWidget::mouseGrabber(), f.label);
    SendMove(f.label, f.Inside() + QPoint(1, 0));
    EXPECT_EQ(ShownColour(f.label), Shown::Hover);
    SendMove(f.label, QPoint(-20, -20));
    // A move out of the label after that releases the capture as usual.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(HyperLink, NoActiveColourGoesStraightToVisited) {
    testsupport::UrlRecorder browser;
    // With LinkNoActiveColor the link still takes the focus on click, but skips the active colour.
    LinkFixture f(SS_LEFT, CHyperLink::LinkNoActiveColor);
    f.Show();
    QTest::mouseClick(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    EXPECT_TRUE(WaitForVisit(f.link));
    SendMove(f.label, QPoint(-20, -20));
    EXPECT_TRUE(f.label->hasFocus());
    EXPECT_EQ(ShownColour(f.label), Shown::Visited);
}

// kSystemHighlight given to the four-colour form is resolved against the palette at that moment
// and stored as a fixed colour.
TEST(HyperLink, HoverColourFromTheSystemHighlightIsTakenOnce) {
    CHyperLink::LinkColors saved{};
    CHyperLink::GetLinkColors(saved);
    // Colours are class-wide and the palette is application-wide, so both are saved and restored
    // at the end to keep later tests unaffected.
    const QPalette appPalette = QApplication::palette();

    QPalette p = appPalette;
    p.setColor(QPalette::Highlight, QColor(10, 20, 30));
    QApplication::setPalette(p);
    CHyperLink::SetLinkColors(RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3),
                              CHyperLink::kSystemHighlight);
    // A later palette change must not reach the stored hover colour, which stays at (10, 20, 30).
    p.setColor(QPalette::Highlight, QColor(200, 100, 50));
    QApplication::setPalette(p);

    CHyperLink::LinkColors now{};
    CHyperLink::GetLinkColors(now);
    EXPECT_EQ(now.crHover, RGB(10, 20, 30));
    EXPECT_EQ(now.crLink, RGB(1, 1, 1));
    EXPECT_EQ(now.crVisited, RGB(3, 3, 3));

    // The record form takes every value as it is.
    CHyperLink::SetLinkColors(CHyperLink::LinkColors{RGB(4, 4, 4), RGB(5, 5, 5), RGB(6, 6, 6),
                                                     CHyperLink::kSystemHighlight});
    CHyperLink::GetLinkColors(now);
    EXPECT_EQ(now.crHover, CHyperLink::kSystemHighlight);

    QApplication::setPalette(appPalette);
    CHyperLink::SetLinkColors(saved);
}

TEST(HyperLink, NewClassColoursShowAtTheNextPaint) {
    CHyperLink::LinkColors saved{};
    CHyperLink::GetLinkColors(saved);
    LinkFixture f;
    f.Show();
    // Only the link colour changes; the other three are passed back as they were.
    CHyperLink::SetLinkColors(RGB(0, 160, 0), saved.crActive, saved.crVisited, saved.crHover);
    // Nothing redrew the link, yet its next paint uses the new link colour.
    EXPECT_EQ(ShownColour(f.label), Shown::Link);
    CHyperLink::SetLinkColors(saved);
}

// Pixels of exactly this colour in a rendering of the label.
int PixelsOf(QLabel* label, const QColor& colour) {
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb()) ++n;
    return n;
}

// Dark window, base and button roles with light text, and light link colours; other roles keep the
// default palette's values.
QPalette DarkPalette() {
    QPalette dark;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(32, 32, 32));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(230, 230, 230));
    dark.setColor(QPalette::Link, QColor(138, 180, 248));
    dark.setColor(QPalette::LinkVisited, QColor(200, 160, 255));
    return dark;
}

// Pure blue on near-black cannot be read: on a dark palette the default colours give way to
// the palette's link colours, while a colour set by the program is kept.
TEST(HyperLink, OnADarkPaletteTheDefaultColoursAreThePalettesLinkColours) {
    constexpr int kText = 5;  // more than a few stray pixels: the text and its underline
    const QPalette dark = DarkPalette();
    {
        LinkFixture f;
        // Set on the dialog so the label inherits it before it is shown.
        f.dialog.setPalette(dark);
        f.Show();
        EXPECT_GT(PixelsOf(f.label, dark.color(QPalette::Link)), kText);
        // The classic pure blue must not appear at all on the dark palette.
        EXPECT_EQ(PixelsOf(f.label, QColor(0, 0, 255)), 0);
        // Setting visited by hand switches the text to the palette's visited colour.
        f.link.SetVisited(true);
        EXPECT_GT(PixelsOf(f.label, dark.color(QPalette::LinkVisited)), kText);
    }
    {
        // A light palette keeps the classic colours.
        LinkFixture f;
        f.Show();
        EXPECT_GT(PixelsOf(f.label, QColor(0, 0, 255)), kText);
    }
    CHyperLink::LinkColors saved{};
    CHyperLink::GetLinkColors(saved);
    // A colour set by the program differs from the default, so the dark palette must not replace
    // it.
    CHyperLink::SetLinkColors(RGB(0, 160, 0), saved.crActive, saved.crVisited, saved.crHover);
    {
        LinkFixture f;
        f.dialog.setPalette(dark);
        f.Show();
        EXPECT_GT(PixelsOf(f.label, QColor(0, 160, 0)), kText);
    }
    // Restores the class-wide colours for later tests.
    CHyperLink::SetLinkColors(saved);
}

// ---- Style flags -----------------------------------------------------------------------------

TEST(HyperLink, ChangeStyleFlagsRefusesAFlagBothRemovedAndAdded) {
    LinkFixture f;
    const uint32_t flags = f.link.GetStyleFlags();
    const QRect geometry = f.label->geometry();
    // LinkUnderline is in both the remove and the add mask, so the call fails and leaves the
    // flags, the font and the geometry as they were.
    EXPECT_FALSE(f.link.ChangeStyleFlags(
        CHyperLink::LinkUnderline, CHyperLink::LinkUnderline | CHyperLink::LinkHoverColor, true));
    EXPECT_EQ(f.link.GetStyleFlags(), flags);
    EXPECT_TRUE(f.label->font().underline());
    EXPECT_EQ(f.label->geometry(), geometry);

    // Without the clash the same request goes through, and the font follows at once.
    EXPECT_TRUE(
        f.link.ChangeStyleFlags(CHyperLink::LinkUnderline, CHyperLink::LinkHoverColor, true));
    EXPECT_EQ(f.link.GetStyleFlags(),
              (flags & ~CHyperLink::LinkUnderline) | CHyperLink::LinkHoverColor);
    EXPECT_FALSE(f.label->font().underline());
}

// Codes a fresh process ends with when a link showed the wrong pointer.
enum CursorFault { kCursorOk, kNoHandLoaded, kNoHandShowsHand, kHandNotLoaded, kHandNotShared };

// Runs in a process of its own: the hand cursor is class-wide and is never unloaded.
int CheckNoHandCursorOnlySkipsLoading() {
    // With LinkNoHandCursor neither attaching nor hovering loads the class-wide hand cursor.
    LinkFixture plain(SS_LEFT, CHyperLink::LinkNoHandCursor);
    plain.Show();
    QTest::mouseMove(plain.label, plain.Inside());
    if (CHyperLink::GetHandCursor() != nullptr) return kNoHandLoaded;
    // WA_SetCursor is set by any setCursor on the widget, so its absence shows the label never set
    // a cursor of its own.
    if (plain.label->testAttribute(Qt::WA_SetCursor)) return kNoHandShowsHand;
    SendMove(plain.label, QPoint(-20, -20));

    // An ordinary link loads the hand while attaching, before any hover, as the check right after
    // construction shows.
    LinkFixture hand;
    if (CHyperLink::GetHandCursor() == nullptr) return kHandNotLoaded;
    // Once loaded, the class-wide cursor serves every link, whatever its own flags.
    QTest::mouseMove(plain.label, plain.Inside() + QPoint(1, 0));
    if (plain.label->cursor().shape() != Qt::PointingHandCursor) return kHandNotShared;
    return kCursorOk;
}

TEST(HyperLinkDeathTest, NoHandCursorOnlyKeepsTheLinkFromLoadingTheHand) {
    // The threadsafe style re-runs the test binary for the child, so it starts with no hand cursor
    // loaded by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child without destructors or exit handlers, so the exit code is exactly the
    // returned fault code.
    EXPECT_EXIT(std::_Exit(CheckNoHandCursorOnlySkipsLoading()),
                ::testing::ExitedWithCode(kCursorOk), "");
}

TEST(HyperLink, HandCursorOverEveryLink) {
    LinkFixture f;
    f.Show();
    QTest::mouseMove(f.label, f.Inside());
    // A link without LinkNoHandCursor shows the pointing hand while hovered.
    EXPECT_EQ(f.label->cursor().shape(), Qt::PointingHandCursor);
    ASSERT_NE(CHyperLink::GetHandCursor(), nullptr);
    SendMove(f.label, QPoint(-20, -20));

    // A cursor the program sets is the one every link shows, those that load none included.
    const QCursor saved = *CHyperLink::GetHandCursor();
    const QCursor cross(Qt::CrossCursor);
    CHyperLink::SetHandCursor(&cross);
    // Even with LinkNoHandCursor, a cursor set by the program is the one shown.
    LinkFixture plain(SS_LEFT, CHyperLink::LinkNoHandCursor);
    plain.Show();
    QTest::mouseMove(plain.label, plain.Inside());
    EXPECT_EQ(plain.label->cursor().shape(), Qt::CrossCursor);
    SendMove(plain.label, QPoint(-20, -20));
    CHyperLink::SetHandCursor(&saved);
}

TEST(HyperLink, ToolTipShowsTheTarget) {
    LinkFixture f;
    f.Show();
    // Changes only the target; the caption stays, as checked below.
    f.link.SetLink(QStringLiteral("https://www.zelkor.example/other"));
    // A tooltip request at the label's centre, sent synchronously so the tip is up when the call
    // returns.
    QHelpEvent tip(QEvent::ToolTip, f.Inside(), f.label->mapToGlobal(f.Inside()));
    QApplication::sendEvent(f.label, &tip);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(ShownToolTip(), QStringLiteral("https://www.zelkor.example/other"));
    // The shown text is not the target's business.
    EXPECT_EQ(f.label->text(), kAddress);
    QToolTip::hideText();
}

TEST(HyperLink, ToolTipShowsMarkupInTheTargetAsItIs) {
    LinkFixture f;
    f.Show();
    // A target holding tags, an entity and a line-break tag, all of which must be shown as plain
    // characters.
    const QString target = QStringLiteral("https://x.example/<b>bold</b>?a=1&amp;b=<br>2");
    f.link.SetLink(target);
    QHelpEvent tip(QEvent::ToolTip, f.Inside(), f.label->mapToGlobal(f.Inside()));
    QApplication::sendEvent(f.label, &tip);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(ShownToolTip(), target);
    const QLabel* tipLabel = ToolTipLabel();
    ASSERT_NE(tipLabel, nullptr);
    // Under two line spacings means the line-break tag was not taken as a break.
    EXPECT_LT(tipLabel->height(), 2 * QFontMetrics(tipLabel->font()).lineSpacing()) << "one line";
    QToolTip::hideText();
}

TEST(HyperLink, SetLinkTextRefitsAndKeepsTheTarget) {
    LinkFixture f;
    // With auto size on by default, the new caption refits the label, and the target stays the
    // original caption.
    f.link.SetLinkText(QStringLiteral("Docs"));
    EXPECT_EQ(f.label->text(), QStringLiteral("Docs"));
    EXPECT_EQ(f.label->width(), QFontMetrics(f.label->font()).horizontalAdvance("Docs"));
    EXPECT_EQ(f.link.GetLink(), kAddress);
}

// ---- Keys and clicks -------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Number of opens the recorder should see after the key.
    size_t opens;
    int oks;
    int cancels;
    // Calls expected of the system menu handler.
    int menus;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class LinkKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(LinkKeys, OnlySpaceIsTheLinksOthersActAsOnAPlainStatic) {
    const KeyCase& c = GetParam();
    testsupport::UrlRecorder browser;
    int menus = 0;
    // Counts calls and returns 0 as its result instead of showing a menu.
    Dialog::SetSystemMenuHandler([&](QWidget*, const auto&, const QPoint&) {
        ++menus;
        return 0u;
    });
    LinkFixture f;
    f.Show();
    f.label->setFocus();
    QTest::keyClick(f.label, c.key, c.modifiers);
    // Cleared before the checks, because the handler refers to menus, a local of this test.
    Dialog::SetSystemMenuHandler({});
    // Gives the event loop time to deliver the answer to an open before counting.
    QTest::qWait(20);  // the answer to an open comes from the event loop
    EXPECT_EQ(browser.opened.size(), c.opens);
    EXPECT_EQ(f.dialog.oks, c.oks);
    EXPECT_EQ(f.dialog.cancels, c.cancels);
    EXPECT_EQ(menus, c.menus);
    // Visited follows a successful open only.
    EXPECT_EQ(f.link.GetVisited(), c.opens > 0);
}

// Space, with or without Shift, opens; Alt+Space goes to the system menu; Enter and Escape reach
// OK and Cancel; a letter does nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, LinkKeys,
    ::testing::Values(KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 1, 0, 0, 0},
                      KeyCase{"ShiftSpace", Qt::Key_Space, Qt::ShiftModifier, 1, 0, 0, 0},
                      KeyCase{"AltSpace", Qt::Key_Space, Qt::AltModifier, 0, 0, 0, 1},
                      KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier, 0, 1, 0, 0},
                      KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 0, 0, 1, 0},
                      KeyCase{"Letter", Qt::Key_A, Qt::NoModifier, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HyperLink, HeldSpaceOpensOnce) {
    testsupport::UrlRecorder browser;
    LinkFixture f;
    f.Show();
    f.label->setFocus();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The last argument marks this press as auto-repeat; only the first, non-repeat press opens.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(f.label, &first);
    QApplication::sendEvent(f.label, &repeat);
    QApplication::sendEvent(f.label, &repeat);
    EXPECT_EQ(browser.opened.size(), 1u);
}

TEST(HyperLink, OpenOnPressOpensOncePerClick) {
    testsupport::UrlRecorder browser;
    // LinkOpenOnPress opens on the press, and the release after it must not open a second time.
    LinkFixture f(SS_LEFT, CHyperLink::LinkOpenOnPress);
    f.Show();
    QTest::mousePress(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    EXPECT_EQ(browser.opened.size(), 1u);
    QTest::mouseRelease(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    EXPECT_EQ(browser.opened.size(), 1u);
}

TEST(HyperLink, ReleasingAfterDraggingOffOpensNothing) {
    testsupport::UrlRecorder browser;
    LinkFixture f;
    f.Show();
    QTest::mouseMove(f.label, f.Inside());
    QTest::mousePress(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    // The press started inside, but the release comes outside the label, so it is not a click on
    // the link.
    SendMove(f.label, QPoint(-20, -20));
    QTest::mouseRelease(f.label, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    EXPECT_TRUE(browser.opened.empty());
}

TEST(HyperLink, FailedOpenBeepsReportsAndIsNotAVisit) {
    // The desktop cannot open it and the test's empty folders name no browser.
    testsupport::UrlRecorder desktop;
    // The recorder reports a failure for the open, so the link takes its error path.
    desktop.desktopFails = true;
    testsupport::MessageBoxRecorder boxes;
    testsupport::BeepRecorder sounds;
    LinkFixture f;
    f.Show();
    QTest::mouseMove(f.label, f.Inside());
    QTest::mouseClick(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    EXPECT_EQ(desktop.opened.size(), 1u);
    // The error box comes from the event loop, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.empty(); }, 5000));
    EXPECT_EQ(sounds.beeps, std::vector<uint32_t>{MB_ICONEXCLAMATION});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // Text for the failure code with no associated application, as listed in ErrorBoxForEveryCode.
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("Can't open link:\n\nThere is no application associated\nwith the "
                             "given filename extension."));
    EXPECT_EQ(boxes.boxes[0].caption, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(boxes.boxes[0].flags, MB_ICONEXCLAMATION);
    EXPECT_FALSE(f.link.GetVisited());
    // The box must be reachable with the pointer: the link gave its capture back.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Once the desktop opens it, the link counts as visited, without a sound.
    desktop.desktopFails = false;
    // Space on the still focused link retries the open, which now succeeds.
    QTest::keyClick(f.label, Qt::Key_Space);
    EXPECT_TRUE(WaitForVisit(f.link));
    // The earlier beep and box are the only ones; success adds neither.
    EXPECT_EQ(sounds.beeps.size(), 1u);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(HyperLink, SuccessfulOpenIsSilent) {
    testsupport::UrlRecorder desktop;
    testsupport::MessageBoxRecorder boxes;
    testsupport::BeepRecorder sounds;
    LinkFixture f;
    f.Show();
    QTest::mouseClick(f.label, Qt::LeftButton, Qt::NoModifier, f.Inside());
    EXPECT_TRUE(WaitForVisit(f.link));
    EXPECT_TRUE(sounds.beeps.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

// Each listed code has its own message; codes outside the list, such as 1, 33 or -7, give a
// generic text with the number.
TEST(HyperLink, ErrorBoxForEveryCode) {
    const std::pair<int, const char*> cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied\naccess to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred. "},
        {27, "The filename association is\nincomplete or invalid."},
        {28, "The DDE transaction could not\nbe completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30,
         "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
         "being processed."},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {1, "Unknown Error (1) occurred."},
        {33, "Unknown Error (33) occurred."},
        {-7, "Unknown Error (-7) occurred."},
    };
    for (auto [code, text] : cases) {
        // A fresh recorder per code, so each one sees exactly the single box from its own call.
        testsupport::MessageBoxRecorder boxes;
        // Static, so the report needs no attached link.
        CHyperLink::ReportOpenError(code);
        ASSERT_EQ(boxes.boxes.size(), 1u) << code;
        EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Can't open link:\n\n") + text) << code;
        EXPECT_EQ(boxes.boxes[0].caption, QGuiApplication::applicationDisplayName()) << code;
        EXPECT_EQ(boxes.boxes[0].flags, MB_ICONEXCLAMATION) << code;
    }
}

TEST(HyperLink, AttachesOnlyOnce) {
    LinkFixture f;
    QLabel other;
    // A link already attached refuses a second label.
    EXPECT_FALSE(f.link.SubclassWindow(&other));
    CHyperLink unattached;
    // A null label is refused too, leaving the link unattached.
    EXPECT_FALSE(unattached.SubclassWindow(nullptr));
    // Operations on an unattached link change nothing and do not crash.
    unattached.SetLinkText(QStringLiteral("x"));
    unattached.SetLink(QStringLiteral("https://a.example/"));
    // The target is still stored while unattached.
    EXPECT_EQ(unattached.GetLink(), QStringLiteral("https://a.example/"));
    // The style change returns true even with no label to apply it to.
    EXPECT_TRUE(unattached.ChangeStyleFlags(CHyperLink::LinkUnderline, 0, true));
}

}  // namespace
