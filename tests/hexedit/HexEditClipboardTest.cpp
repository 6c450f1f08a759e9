// Copy, paste, select all, the Ctrl shortcuts and the context menu, on a fake window with the
// application's real (offscreen) clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "HexEditTestSupport.h"
#include "platform/Clipboard.h"
#include "platform/PopupMenu.h"

namespace hexedit::test {
namespace {

using namespace platform;

using Sel = std::pair<uint32_t, uint32_t>;
// What Selection() reports when nothing is selected: both ends kNoIndex.
constexpr Sel kNoSelection{kNoIndex, kNoIndex};
// The private format's name on the clipboard, as other programs see it.
const QString kBinaryMime = QStringLiteral("application/x-qt-windows-mime;value=\"BinaryData\"");

// Each value is cut to a char. The tests build the 4-byte little-endian count and the bytes after
// it this way.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(static_cast<char>(v));
    return b;
}

// Puts mime data on the clipboard the way another program would.
void PutOnClipboard(const QString& type, const QByteArray& bytes) {
    auto* mime = new QMimeData;
    mime->setData(type, bytes);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

QByteArray ClipboardData(const QString& type) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // An empty array stands for no clipboard contents at all.
    return mime != nullptr ? mime->data(type) : QByteArray();
}

// Each test starts with 512 ramp bytes, laid out and focused. The clipboard is emptied because it
// is shared by the whole application and would keep what an earlier test left.
struct ClipFixture : Fixture {
    ClipFixture() {
        Load(Ramp(512));
        Layout();
        window.GiveFocus();
        QGuiApplication::clipboard()->clear();
    }
    void Select(uint32_t b, uint32_t e) { control.SetSelectionRange(b, e, false, false); }
    // Ctrl, and Shift if asked, are held only while the one WM_KEYDOWN goes through
    // PreTranslateMessage. Both are then released so later calls see no modifiers. The result says
    // whether the key was consumed.
    bool CtrlKey(uint32_t vk, bool shift = false) {
        window.SetKeyDown(VK_CONTROL, true);
        window.SetKeyDown(VK_SHIFT, shift);
        const bool consumed = control.PreTranslateMessage(WM_KEYDOWN, vk, 0);
        window.SetKeyDown(VK_CONTROL, false);
        window.SetKeyDown(VK_SHIFT, false);
        return consumed;
    }
    // Opens the context menu and returns what was shown.
    const FakeWindow::ShownMenu& Menu(Point screenPt, uint16_t choice = 0) {
        window.menuChoice = choice;
        control.OnContextMenu(screenPt);
        // Delivers what the window posted, so the chosen item's effects can be checked once Menu
        // returns.
        window.DeliverPosted();
        return window.menus.back();
    }
    Point Screen(Point client) const { return window.ClientToScreen(client); }
};

// Formats are offered in order: the binary block first, then text/plain.
TEST(HexEditClipboard, CopyOffersTheExactBytesFirstAndTheHexTextSecond) {
    std::string row16;
    for (int i = 16; i < 32; ++i)
        row16 += (i > 16 ? " " : "") + QByteArray::number(i, 16).toUpper().toStdString();
    const struct {
        std::vector<uint8_t> bytes;  // put at address 0 unless empty
        uint32_t begin, end;
        std::string text;
    } cases[] = {
        {{0x0F}, 0, 0, "0F\n"},
        {{0x00, 0x01, 0xAB}, 0, 2, "00 01 AB\n"},
        // 20 bytes from the middle of a row keep their columns.
        {{}, 14, 33, std::string(42, ' ') + "0E 0F\n" + row16 + "\n20 21\n"},
        // One row and one byte from the middle of a row start at the left margin.
        {{}, 5, 21, "05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14\n15\n"},
        // A whole row from its start, and one running to the very last byte.
        {{}, 16, 31, row16 + "\n"},
        {{}, 510, 511, "FE FF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        ClipFixture f;
        for (size_t i = 0; i < c.bytes.size(); ++i) f.data[i] = c.bytes[i];
        f.Select(c.begin, c.end);
        f.control.OnEditCopy();

        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->formats(), (QStringList{kBinaryMime, QStringLiteral("text/plain")}));
        const uint32_t n = c.end - c.begin + 1;
        // The count is 4 little-endian bytes. Every n here is below 256 × 256, so only the low two
        // bytes can be non-zero; 20 bytes give 14 00 00 00.
        QByteArray binary = Bytes({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8), 0, 0});
        binary.append(reinterpret_cast<const char*>(f.data.data() + c.begin), n);
        EXPECT_EQ(ClipboardData(kBinaryMime), binary);
        EXPECT_EQ(ClipboardData(QStringLiteral("text/plain")).toStdString(), c.text);
        // Copying changes nothing in the control.
        EXPECT_EQ(f.control.Selection(), Sel(c.begin, c.end));
        EXPECT_TRUE(f.window.notifications.empty());
    }
}

TEST(HexEditClipboard, CopyWithoutSelectionLeavesTheClipboardAlone) {
    ClipFixture f;
    PutOnClipboard(QStringLiteral("text/plain"), "keep me");
    f.control.OnEditCopy();
    // Ctrl+C is still consumed even though there is nothing to copy.
    EXPECT_TRUE(f.CtrlKey('C'));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");
}

// The pasted range starts at the selection's lower end if there is a selection, otherwise at the
// caret. It ends up selected, with the caret on its last byte's low digit and a single EN_CHANGE.
TEST(HexEditClipboard, PasteWritesFromTheCaretOrTheSelectionAndStopsAtTheEnd) {
    const QByteArray ten =
        Bytes({10, 0, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9});
    const struct {
        uint32_t caret;
        Sel selection;
        uint32_t from, count;
    } cases[] = {
        {509, kNoSelection, 509, 3},  // only 3 bytes are left
        {100, kNoSelection, 100, 10},
        {0, {40, 41}, 40, 10},  // a 2-byte selection does not limit the paste
        {0, {41, 40}, 40, 10},  // nor do ends stored in reverse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        ClipFixture f;
        PutOnClipboard(kBinaryMime, ten);
        f.control.PlaceCaret(c.caret, true);
        // The selection is set after the caret, so it is what the paste starts from.
        f.control.SetSelectionRange(c.selection.first, c.selection.second, false, false);
        f.control.OnEditPaste();
        std::vector<uint8_t> expected = Ramp(512);
        for (uint32_t i = 0; i < c.count; ++i)
            expected[c.from + i] = static_cast<uint8_t>(0xA0 + i);
        EXPECT_EQ(f.data, expected);
        EXPECT_EQ(f.control.Selection(), Sel(c.from, c.from + c.count - 1));
        EXPECT_EQ(f.control.m_nCaretOffset, c.from + c.count - 1);
        EXPECT_FALSE(f.control.m_bCaretHighNibble);
        EXPECT_EQ(f.window.notifications, std::vector<uint16_t>{EN_CHANGE});
    }
}

TEST(HexEditClipboard, PasteScrollsThePastedBytesIntoView) {
    ClipFixture f;
    PutOnClipboard(kBinaryMime, Bytes({2, 0, 0, 0, 1, 2}));
    f.control.PlaceCaret(400, true);
    f.control.OnEditPaste();
    // At 16 bytes a row, offset 400 is in row 25. A top row of 21 leaves it as the fifth and last
    // whole row shown.
    EXPECT_EQ(f.control.m_nTopRow, 21u);  // row 25 is the last whole row
    EXPECT_TRUE(f.window.caret.shown);
}

// A block pastes the smaller of its count and the bytes it actually holds. A block under 4 bytes
// pastes nothing.
TEST(HexEditClipboard, HostileBlocksPasteOnlyTheBytesPresent) {
    const struct {
        const char* name;
        QByteArray block;
        int written;
    } cases[] = {
        {"count 0", Bytes({0, 0, 0, 0, 1, 2, 3}), 0},
        {"count 0xFFFFFFFF, 3 bytes", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xB0, 0xB1, 0xB2}), 3},
        {"count 5, 8 bytes", Bytes({5, 0, 0, 0, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}),
         5},
        {"count only", Bytes({9, 0, 0, 0}), 0},
        {"2-byte block", Bytes({1, 0}), 0},
        {"empty block", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipFixture f;
        PutOnClipboard(kBinaryMime, c.block);
        f.control.PlaceCaret(200, true);
        f.control.OnEditPaste();
        std::vector<uint8_t> expected = Ramp(512);
        for (int i = 0; i < c.written; ++i) expected[200 + i] = static_cast<uint8_t>(0xB0 + i);
        EXPECT_EQ(f.data, expected);
        if (c.written == 0) {
            // Nothing pasted: nothing selected, the caret where it was, no notification.
            EXPECT_EQ(f.control.Selection(), kNoSelection);
            EXPECT_EQ(f.control.m_nCaretOffset, 200u);
            EXPECT_TRUE(f.control.m_bCaretHighNibble);
            EXPECT_TRUE(f.window.notifications.empty());
        } else {
            EXPECT_EQ(f.control.Selection(), Sel(200, 200 + c.written - 1));
        }
    }
}

// Only the binary block is pasted. Ctrl+V is still consumed, and Paste is greyed while the
// clipboard holds no block.
TEST(HexEditClipboard, TextIsNeverPasted) {
    ClipFixture f;
    PutOnClipboard(QStringLiteral("text/plain"), "41 42 43\n");
    f.control.OnEditPaste();
    EXPECT_TRUE(f.CtrlKey('V'));
    EXPECT_EQ(f.data, Ramp(512));
    EXPECT_TRUE(f.window.notifications.empty());
    const auto& menu = f.Menu(Point{-1, -1});
    ASSERT_EQ(menu.items.size(), 2u);
    // Item 1 is Paste.
    EXPECT_EQ(menu.items[1].flags, MF_GRAYED | MF_DISABLED);
}

TEST(HexEditClipboard, CopyThenPasteMovesBytes) {
    ClipFixture f;
    f.Select(0x10, 0x13);
    EXPECT_TRUE(f.CtrlKey('C', true));  // Ctrl+Shift+C copies like Ctrl+C
    f.control.SetSelectionRange(kNoIndex, kNoIndex, false, false);
    f.control.PlaceCaret(0x100, true);
    EXPECT_TRUE(f.CtrlKey('V'));
    // The 4 copied bytes 0x10..0x13 land at 0x100..0x103.
    EXPECT_EQ(f.data[0x100], 0x10);
    EXPECT_EQ(f.data[0x103], 0x13);
    // 0x104 keeps its ramp value, 0x104 mod 256 = 0x04, so nothing past the count was written.
    EXPECT_EQ(f.data[0x104], 0x04);
}

// The clipboard holds a valid block here, yet read-only still greys Paste. Choosing ID_EDIT_PASTE
// from the menu changes nothing.
TEST(HexEditClipboard, ReadOnlyCopiesButNeverPastes) {
    ClipFixture f;
    f.control.SetReadOnly(true, false);
    f.Select(1, 2);
    f.control.OnEditCopy();
    EXPECT_EQ(ClipboardData(kBinaryMime), Bytes({2, 0, 0, 0, 1, 2}));
    f.control.PlaceCaret(300, true);
    f.control.SetSelectionRange(kNoIndex, kNoIndex, false, false);
    EXPECT_TRUE(f.CtrlKey('V'));
    EXPECT_EQ(f.data, Ramp(512));
    const auto& menu = f.Menu(Point{-1, -1}, ID_EDIT_PASTE);
    EXPECT_EQ(menu.items[1].flags, MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(f.data, Ramp(512));
}

// Select all neither moves the caret nor scrolls, but it repaints.
TEST(HexEditClipboard, SelectAllSelectsEveryByteAndKeepsTheCaret) {
    ClipFixture f;
    f.control.PlaceCaret(77, false);
    const int paints = f.window.invalidations;
    EXPECT_TRUE(f.CtrlKey('A'));
    EXPECT_EQ(f.control.Selection(), Sel(0, 511));
    EXPECT_EQ(f.control.m_nCaretOffset, 77u);
    EXPECT_EQ(f.control.m_nTopRow, 0u);
    EXPECT_GT(f.window.invalidations, paints);
    // Through the command too; without data nothing is selected.
    f.control.SetDataPointer(nullptr, 0, false);
    // The command is still handled without data; it just selects nothing.
    EXPECT_TRUE(f.control.OnCommand(ID_EDIT_SELECT_ALL, 0));
    EXPECT_EQ(f.control.Selection(), kNoSelection);
}

// The three consumed keys are Ctrl+C, Ctrl+V and Ctrl+A. Anything else returns false so normal
// handling goes on. An unknown command id is not handled.
TEST(HexEditClipboard, OnlyCtrlWithTheThreeLettersIsConsumed) {
    ClipFixture f;
    EXPECT_FALSE(f.CtrlKey('X'));
    EXPECT_FALSE(f.CtrlKey(VK_RIGHT));
    EXPECT_FALSE(f.control.PreTranslateMessage(WM_KEYDOWN, 'A', 0));  // no Ctrl
    EXPECT_FALSE(f.control.PreTranslateMessage(WM_CHAR, 'A', 0));
    EXPECT_EQ(f.control.Selection(), kNoSelection);
    EXPECT_FALSE(f.control.OnCommand(1234, 0));
}

TEST(HexEditClipboard, RightClickOutsideTheSelectionMovesTheCaretAndClearsIt) {
    ClipFixture f;
    f.Select(20, 30);
    f.control.PlaceCaret(30, false);
    f.window.TakeFocus();
    // Inside the selection: caret and selection stay, Copy is offered.
    const auto& inside = f.Menu(f.Screen(DigitPoint(25, false)));
    EXPECT_EQ(f.control.Selection(), Sel(20, 30));
    EXPECT_EQ(f.control.m_nCaretOffset, 30u);
    ASSERT_EQ(inside.items.size(), 2u);
    EXPECT_EQ(inside.items[0].id, ID_EDIT_COPY);
    EXPECT_EQ(inside.items[0].text, "Copy");
    EXPECT_EQ(inside.items[0].flags, MF_STRING);
    EXPECT_EQ(inside.items[1].id, ID_EDIT_PASTE);
    EXPECT_EQ(inside.items[1].text, "Paste");
    // The menu opens at the clicked point with no flags.
    EXPECT_EQ(inside.flags, 0u);
    EXPECT_EQ(inside.screenPt, f.Screen(DigitPoint(25, false)));

    // Outside: the caret goes to the byte's high digit, the selection goes, Copy is greyed.
    const auto& outside = f.Menu(f.Screen(DigitPoint(50, false)));
    EXPECT_EQ(f.control.Selection(), kNoSelection);
    EXPECT_EQ(f.control.m_nCaretOffset, 50u);
    EXPECT_TRUE(f.control.m_bCaretHighNibble);
    EXPECT_EQ(outside.items[0].flags, MF_GRAYED | MF_DISABLED);
    // Focus was taken away before the clicks, and the menu does not bring it back.
    EXPECT_FALSE(f.window.focus);  // the menu does not take the focus
}

// Both ends of the selection count as inside, so neither the selection nor the caret moves.
TEST(HexEditClipboard, RightClickOnEitherEndOfTheSelectionKeepsIt) {
    for (const uint32_t index : {20u, 30u}) {
        SCOPED_TRACE(index);
        ClipFixture f;
        f.Select(20, 30);
        f.control.PlaceCaret(30, false);
        const auto& menu = f.Menu(f.Screen(DigitPoint(index, true)));
        EXPECT_EQ(f.control.Selection(), Sel(20, 30));
        EXPECT_EQ(f.control.m_nCaretOffset, 30u);
        EXPECT_FALSE(f.control.m_bCaretHighNibble);
        EXPECT_EQ(menu.items[0].flags, MF_STRING);
    }
}

TEST(HexEditClipboard, ShiftFromACaretBeyondTheDataSelectsAndCopiesItsLastBytes) {
    ClipFixture f;
    f.Load(Ramp(16));
    f.Layout();
    // The caret lies far past the 16 bytes of data.
    f.control.PlaceCaret(1000, true);
    f.window.SetKeyDown(VK_SHIFT, true);
    f.control.OnKeyDown(VK_SHIFT, 1, 0);
    f.control.OnKeyDown(VK_LEFT, 1, 0);
    // The anchor is placed on the last byte, 15, not on the caret's offset. Left then selects
    // 14..15.
    EXPECT_EQ(f.control.m_nSelAnchor, 15u);
    EXPECT_EQ(f.control.Selection(), Sel(14, 15));
    f.control.OnEditCopy();
    EXPECT_EQ(ClipboardData(kBinaryMime), Bytes({2, 0, 0, 0, 14, 15}));
    EXPECT_EQ(ClipboardData(QStringLiteral("text/plain")), "0E 0F\n");
}

TEST(HexEditClipboard, KeyboardMenuOpensNearTheCornerAndMovesNothing) {
    ClipFixture f;
    f.Select(20, 30);
    f.control.PlaceCaret(90, false);
    f.window.TakeFocus();
    const auto& menu = f.Menu(Point{-1, -1});
    // A keyboard-opened menu, with point (-1, -1), appears at client point (5, 5) turned into
    // screen coordinates.
    EXPECT_EQ(menu.screenPt, f.Screen(Point{5, 5}));
    EXPECT_EQ(f.control.Selection(), Sel(20, 30));
    EXPECT_EQ(f.control.m_nCaretOffset, 90u);
    EXPECT_FALSE(f.window.focus);
}

TEST(HexEditClipboard, ChosenItemsRunTheirCommands) {
    ClipFixture f;
    f.Select(3, 4);
    f.Menu(Point{-1, -1}, ID_EDIT_COPY);
    EXPECT_EQ(ClipboardData(kBinaryMime), Bytes({2, 0, 0, 0, 3, 4}));
    // Paste is offered now that the clipboard holds the bytes.
    f.control.SetSelectionRange(kNoIndex, kNoIndex, false, false);
    f.control.PlaceCaret(0x80, true);
    const auto& menu = f.Menu(Point{-1, -1}, ID_EDIT_PASTE);
    // Paste is enabled because Copy put a binary block on the clipboard.
    EXPECT_EQ(menu.items[1].flags, MF_STRING);
    EXPECT_EQ(f.data[0x80], 3);
    EXPECT_EQ(f.data[0x81], 4);
}

// A derived control adds its own item to the finished menu.
class CustomMenuControl : public CHexEditBase {
  protected:
    // Called once Copy and Paste are in, so seen is 2. The added item goes after them.
    void CustomizeContextMenu(PopupMenu& menu) override {
        seen = menu.Items().size();
        menu.AppendMenu(MF_STRING, 4711, QStringLiteral("Fill"));
    }

  public:
    bool OnCommand(uint16_t id, uint16_t code) override {
        if (id == 4711) {
            ++fills;
            return true;
        }
        // Other ids go to the base, so Copy and Paste still work in the derived control.
        return CHexEditBase::OnCommand(id, code);
    }
    size_t seen = 0;
    int fills = 0;
};

// The menu shows the two standard items and the custom one. Choosing 4711 reaches the override's
// OnCommand exactly once.
TEST(HexEditClipboard, CustomizeContextMenuGetsTheFinishedMenu) {
    FakeWindow window(kMultiLine, 600, 90);
    CustomMenuControl control;
    control.SubclassWindow(&window);
    std::vector<uint8_t> data = Ramp(64);
    control.SetDataPointer(data.data(), 64, false);
    window.menuChoice = 4711;
    control.OnContextMenu(Point{-1, -1});
    window.DeliverPosted();
    EXPECT_EQ(control.seen, 2u);
    ASSERT_EQ(window.menus.size(), 1u);
    EXPECT_EQ(window.menus[0].items.size(), 3u);
    EXPECT_EQ(control.fills, 1);
    control.UnsubclassWindow();
}

}  // namespace
}  // namespace hexedit::test
