// The editor the programs use, on a fake window: undo and redo, the change hook, the menu's
// history items, Go To, Find with its wrap, and Ctrl+Home/End on a buffer of any size.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <cctype>
#include <tuple>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "HexEditTestSupport.h"
#include "hexedit/HexEditor.h"
#include "platform/PopupMenu.h"

namespace hexedit::test {
namespace {

using namespace platform;
using Sel = std::pair<uint32_t, uint32_t>;
using Change = HexEditor::Change;
// The MIME type PutBinaryOnClipboard puts its block under; the paste tests offer their bytes only
// in this format.
const QString kBinaryMime = QStringLiteral("application/x-qt-windows-mime;value=\"BinaryData\"");

// Widens the editor for the tests: m_nTopRow, the first row on screen, becomes readable so
// scrolling can be checked, and Selection returns the selected range as a pair that EXPECT_EQ
// compares with Sel.
class EditorProbe : public HexEditor {
  public:
    using CHexEditBase::m_nTopRow;
    Sel Selection() const {
        uint32_t b, e;
        GetSelectionRange(b, e);
        return {b, e};
    }
};

// Builds the clipboard block as a 4-byte little-endian length followed by the bytes. For example,
// ten bytes give 0A 00 00 00 and then the ten bytes, and an empty vector gives only four zero
// bytes.
void PutBinaryOnClipboard(const std::vector<uint8_t>& bytes) {
    QByteArray block(4, 0);
    const auto n = static_cast<uint32_t>(bytes.size());
    // Byte i of the length is n shifted right by 8*i bits, which puts the least significant byte
    // first.
    for (int i = 0; i < 4; ++i) block[i] = static_cast<char>(n >> (8 * i));
    block.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(n));
    // QClipboard::setMimeData takes ownership of the QMimeData, so it is never deleted here.
    auto* mime = new QMimeData;
    mime->setData(kBinaryMime, block);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// One call of the bytes-changed hook; the defaulted == lets a whole list of calls be compared in
// one EXPECT_EQ.
struct Recorded {
    uint32_t offset;
    uint32_t length;
    Change change;
    bool operator==(const Recorded&) const = default;
};

// The main window's editor: 512 bytes shown at 1E00-1FFF, five rows on screen.
struct EditorFixture {
    // The height 5 * 16 + 10 is what the tests count on for five visible rows. For example, going
    // to the last of 512 bytes (32 rows) leaves m_nTopRow at 32 - 5.
    explicit EditorFixture(uint32_t size = 512) : window(kMultiLine, 600, 5 * 16 + 10) {
        editor.SubclassWindow(&window);
        // Ramp gives each byte its own offset cut to 8 bits, so byte 509 holds 0xFD and byte 0x21
        // holds 0x21; the tests rely on this to see what an undo restored.
        data = Ramp(size);
        ConfigureLikeMainDialog(editor, data.data());
        // The editor edits the vector's storage in place, which is why the tests read f.data to
        // see typed and pasted bytes; data must not be resized after this.
        editor.SetDataPointer(data.data(), size, false);
        window.Resize(600, 5 * 16 + 10);
        window.DeliverPosted();
        window.GiveFocus();
        // Installed last, so whatever the setup does never reaches changes; each test records only
        // its own edits.
        editor.SetBytesChangedHandler([this](uint32_t o, uint32_t n, Change c) {
            changes.push_back({o, n, c});
        });
    }
    // Runs before the members are destroyed, so the editor lets go of the window while both still
    // exist.
    ~EditorFixture() { editor.UnsubclassWindow(); }

    // Key works like a message loop: the modifiers are set in the fake window, PreTranslateMessage
    // gets the first look, and OnKeyDown runs only if that call did not take the key. The
    // modifiers are then released so the next call starts clean. The return value tells the
    // editor's own shortcuts apart from keys left to the control.
    bool Key(uint32_t vk, bool ctrl, bool shift = false) {
        window.SetKeyDown(VK_CONTROL, ctrl);
        window.SetKeyDown(VK_SHIFT, shift);
        bool consumed = editor.PreTranslateMessage(WM_KEYDOWN, vk, 0);
        if (!consumed) editor.OnKeyDown(vk, 1, 0);
        window.SetKeyDown(VK_CONTROL, false);
        window.SetKeyDown(VK_SHIFT, false);
        return consumed;
    }
    void Type(const char* digits) {
        // As the window delivers a key: its key-down first, then its character.
        for (const char* p = digits; *p; ++p) {
            // For letters and digits the key-down code is the upper-case character, so 'a' arrives
            // as key 'A' with char 'a'. A non-hex character such as 'x' reaches OnChar too but
            // changes no byte.
            editor.OnKeyDown(static_cast<uint32_t>(std::toupper(static_cast<uint8_t>(*p))), 1, 0);
            editor.OnChar(static_cast<uint8_t>(*p), 1, 0);
        }
    }
    void Caret(uint32_t offset) { editor.GoToOffset(offset, true, false); }
    // Sets the command the fake window picks from the popup and opens the context menu at (-1,
    // -1). It then delivers posted messages so the picked command runs before the shown menu is
    // returned. The default 0 is used where a test only reads the items.
    const FakeWindow::ShownMenu& Menu(uint16_t choice = 0) {
        window.menuChoice = choice;
        editor.OnContextMenu(Point{-1, -1});
        window.DeliverPosted();
        return window.menus.back();
    }

    // Declared before editor, so the window is built before, and destroyed after, the editor that
    // subclasses it.
    FakeWindow window;
    EditorProbe editor;
    std::vector<uint8_t> data;
    std::vector<Recorded> changes;
};

// ---- Undo and redo ----------------------------------------------------------------------------

TEST(HexEditorUndo, BothDigitsOfAByteAreOneStepAndUndoSelectsIt) {
    EditorFixture f;
    f.Caret(0x20);
    f.Type("A5C");  // byte 0x20 whole, then the high digit of 0x21
    EXPECT_EQ(f.data[0x20], 0xA5);
    EXPECT_EQ(f.data[0x21], 0xC1);
    // Two steps: both digits of byte 0x20 make one, and the lone high digit of 0x21 makes the
    // other.
    EXPECT_EQ(f.editor.History().StepCount(), 2u);

    // The newest step goes first: only byte 0x21 goes back, from 0xC1 to 0x21.
    EXPECT_TRUE(f.Key('Z', true));
    EXPECT_EQ(f.data[0x21], 0x21);
    EXPECT_EQ(f.data[0x20], 0xA5);
    // Undo selects exactly the byte it restored and puts the caret on it.
    EXPECT_EQ(f.editor.Selection(), Sel(0x21, 0x21));
    EXPECT_EQ(f.editor.CaretOffset(), 0x21u);
    EXPECT_TRUE(f.Key('Z', true));
    EXPECT_EQ(f.data[0x20], 0x20);
    EXPECT_EQ(f.editor.Selection(), Sel(0x20, 0x20));
    EXPECT_FALSE(f.editor.CanUndo());
    EXPECT_TRUE(f.Key('Z', true));  // nothing left: consumed, nothing changes
    EXPECT_EQ(f.data[0x20], 0x20);

    // Ctrl+Y and Ctrl+Shift+Z redo.
    EXPECT_TRUE(f.Key('Y', true));
    EXPECT_EQ(f.data[0x20], 0xA5);
    // Ctrl+Shift+Z redoes the second step, restoring 0xC1; after that nothing is left to redo.
    EXPECT_TRUE(f.Key('Z', true, true));
    EXPECT_EQ(f.data[0x21], 0xC1);
    EXPECT_FALSE(f.editor.CanRedo());
}

// A step ends when the caret leaves the byte: the low digit typed after coming back is a step
// of its own.
TEST(HexEditorUndo, AKeyBetweenTheDigitsEndsTheStep) {
    EditorFixture f;
    f.Caret(3);
    f.Type("7");
    f.Key(VK_LEFT, false);  // back to the high digit and on to the low digit by hand
    f.Key(VK_RIGHT, false);
    f.Type("7");
    // 0x03 became 0x73 with the high digit and 0x77 with the low digit typed after the arrow keys.
    EXPECT_EQ(f.data[3], 0x77);
    EXPECT_EQ(f.editor.History().StepCount(), 2u);
    f.editor.Undo();
    // Undo takes back only the low digit, leaving the high digit's 0x73.
    EXPECT_EQ(f.data[3], 0x73);
}

TEST(HexEditorUndo, UndoAfterAPasteAtTheEndOfTheData) {
    EditorFixture f;
    // Ten bytes are offered at offset 509 of 512, but only three fit. E0, E1 and E2 land on 509 to
    // 511 and the rest are dropped, which is why the hook reports a length of 3.
    PutBinaryOnClipboard({0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9});
    f.Caret(509);
    EXPECT_TRUE(f.Key('V', true));
    EXPECT_EQ(f.data[509], 0xE0);
    EXPECT_EQ(f.data[511], 0xE2);
    EXPECT_EQ(f.editor.History().StepCount(), 1u);
    // The caret is moved away so that the undo itself has to bring the selection and the scroll
    // back.
    f.Caret(0);

    EXPECT_TRUE(f.editor.Undo());
    EXPECT_EQ(f.data[509], static_cast<uint8_t>(509));
    EXPECT_EQ(f.data[510], static_cast<uint8_t>(510));
    EXPECT_EQ(f.data[511], static_cast<uint8_t>(511));
    // The byte before the paste was never touched.
    EXPECT_EQ(f.data[508], static_cast<uint8_t>(508));
    EXPECT_EQ(f.editor.Selection(), Sel(509, 511));
    EXPECT_EQ(f.editor.CaretOffset(), 509u);
    // Scrolled to show it: the last rows.
    EXPECT_GE(f.editor.m_nTopRow * 16 + 5 * 16, 512u);

    EXPECT_TRUE(f.editor.Redo());
    EXPECT_EQ(f.data[511], 0xE2);
    EXPECT_EQ(f.editor.Selection(), Sel(509, 511));
    EXPECT_EQ(f.changes,
              (std::vector<Recorded>{
                  {509, 3, Change::Pasted}, {509, 3, Change::Undone}, {509, 3, Change::Redone}}));
}

TEST(HexEditorUndo, PasteFromTheMenuIsAStepAndAnEmptyBlockIsNone) {
    EditorFixture f;
    PutBinaryOnClipboard({1, 2});
    f.Caret(100);
    // The Paste command picked from the context menu goes through the same path as Ctrl+V.
    f.Menu(ID_EDIT_PASTE);
    EXPECT_EQ(f.data[100], 1);
    EXPECT_TRUE(f.editor.CanUndo());
    f.editor.ClearHistory();
    // A block whose length field is 0 pastes nothing: no undo step, and no hook call beyond the
    // first paste's.
    PutBinaryOnClipboard({});
    f.Key('V', true);
    EXPECT_FALSE(f.editor.CanUndo());
    EXPECT_TRUE(f.changes.size() == 1);
}

TEST(HexEditorUndo, ANewEditDropsTheRedoStepsAndClearHistoryForgetsAll) {
    EditorFixture f;
    f.Caret(0);
    // Byte 0 becomes 0x11 and byte 1 becomes 0x22, in two steps.
    f.Type("11");
    f.Type("22");
    f.editor.Undo();
    EXPECT_TRUE(f.editor.CanRedo());
    // The undo left the caret on byte 1, so 3 replaces its high digit (0x01 becomes 0x31), and the
    // pending redo of 0x22 is dropped.
    f.Type("3");
    EXPECT_FALSE(f.editor.CanRedo());
    f.editor.ClearHistory();
    EXPECT_FALSE(f.editor.CanUndo());
    // With an empty history Undo reports false and leaves the bytes as they are.
    EXPECT_FALSE(f.editor.Undo());
    EXPECT_EQ(f.data[1], 0x31);
}

// The hook reports every change of the bytes, digit by digit, with the parent's EN_CHANGE.
TEST(HexEditorUndo, EveryChangeReachesTheHookAndTheParent) {
    EditorFixture f;
    f.Caret(7);
    f.Type("ab");
    f.Type("x");  // no digit: no change
    f.editor.Undo();
    f.editor.Redo();
    // Each typed digit is reported on its own, although both digits make one undo step; the "x"
    // adds nothing.
    EXPECT_EQ(f.changes, (std::vector<Recorded>{{7, 1, Change::Typed},
                                                {7, 1, Change::Typed},
                                                {7, 1, Change::Undone},
                                                {7, 1, Change::Redone}}));
    // One EN_CHANGE goes to the parent for each of the four hook calls.
    EXPECT_EQ(std::count(f.window.notifications.begin(), f.window.notifications.end(), EN_CHANGE),
              4);
}

TEST(HexEditorUndo, TheMenuOffersUndoAndRedoAboveCopyAndPaste) {
    EditorFixture f;
    // Turns a shown menu into (text, enabled) pairs, with each separator as "-" and disabled.
    auto texts = [](const FakeWindow::ShownMenu& m) {
        std::vector<std::tuple<std::string, bool>> out;
        for (const auto& item : m.items)
            out.emplace_back(item.IsSeparator() ? "-" : item.text.toStdString(),
                             !item.IsSeparator() && item.IsEnabled());
        return out;
    };
    // An empty clipboard keeps Paste disabled; with nothing selected, Copy is disabled too.
    QGuiApplication::clipboard()->clear();
    using T = std::vector<std::tuple<std::string, bool>>;
    EXPECT_EQ(
        texts(f.Menu()),
        (T{{"Undo", false}, {"Redo", false}, {"-", false}, {"Copy", false}, {"Paste", false}}));
    f.Caret(0);
    f.Type("FF");
    EXPECT_EQ(std::get<1>(texts(f.Menu())[0]), true);
    f.Menu(ID_EDIT_UNDO);
    EXPECT_EQ(f.data[0], 0x00);
    // After the undo, Undo is disabled and Redo is enabled.
    const T afterUndo = texts(f.Menu());
    EXPECT_EQ(std::get<1>(afterUndo[0]), false);
    EXPECT_EQ(std::get<1>(afterUndo[1]), true);
    f.Menu(ID_EDIT_REDO);
    EXPECT_EQ(f.data[0], 0xFF);

    // Read-only: nothing can be undone, so the menu stays the control's own (the redone byte
    // is still selected).
    f.editor.SetReadOnly(true, false);
    // In read-only mode Undo, Redo and their separator are left out altogether, not merely
    // disabled.
    EXPECT_EQ(texts(f.Menu()), (T{{"Copy", true}, {"Paste", false}}));
}

// The control itself keeps its three shortcuts only.
TEST(HexEditorUndo, ThePlainControlTakesNoneOfTheEditorsKeys) {
    // Fixture is the bare control without the editor layer.
    Fixture f;
    f.Load(Ramp(64));
    f.Layout();
    f.window.SetKeyDown(VK_CONTROL, true);
    for (uint32_t vk :
         {uint32_t{'Z'}, uint32_t{'Y'}, uint32_t{'G'}, uint32_t{'F'}, VK_END, VK_HOME})
        EXPECT_FALSE(f.control.PreTranslateMessage(WM_KEYDOWN, vk, 0)) << vk;
    f.window.SetKeyDown(VK_CONTROL, false);
    // VK_F1 + 2 is F3, since the function-key codes are consecutive; the bare control does not
    // take it either.
    EXPECT_FALSE(f.control.PreTranslateMessage(WM_KEYDOWN, VK_F1 + 2, 0));
}

// ---- Go To ------------------------------------------------------------------------------------

TEST(HexEditorGoTo, AddressesOfTheShownRangeOnly) {
    EditorFixture f;
    // 512 bytes shown from 1E00 give the range 1E00 to 1E00 + 511, which is 1FFF.
    EXPECT_EQ(f.editor.AddressRangeText(), "1E00-1FFF");
    struct Case {
        const char* text;
        bool moves;
        uint32_t offset;
    };
    // Addresses are hex, with an optional 0x, in either case and with spaces trimmed. 1DFF lies
    // below the range, 2000 above it, and 10 means hex 0x10, far below. An address maps to its
    // offset minus 0x1E00, so 1E10 becomes 0x10 and 1FFF becomes 511.
    const Case cases[] = {
        {"1E10", true, 0x10}, {"0x1fff", true, 511}, {" 1e00 ", true, 0}, {"1DFF", false, 0},
        {"2000", false, 0},   {"10", false, 0},      {"zz", false, 0},    {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The caret is reset to 5 in each case, so a refused address shows as a caret still on 5.
        f.Caret(5);
        const QString note = f.editor.GoToAddress(QString::fromLatin1(c.text));
        // An empty note means the caret moved; any other text is the reason it did not.
        EXPECT_EQ(note.isEmpty(), c.moves) << note.toStdString();
        EXPECT_EQ(f.editor.CaretOffset(), c.moves ? c.offset : 5u);
    }
    EXPECT_EQ(f.editor.GoToAddress("2000"), "2000 is outside 1E00-1FFF");
    // Going to the last byte scrolls it onto the screen.
    f.editor.GoToAddress("1FFF");
    // Byte 511 is on row 31 of 32, and five rows on screen put the top row at 27.
    EXPECT_EQ(f.editor.m_nTopRow, 32u - 5u);
}

TEST(HexEditorGoTo, TheBoxStaysOpenOnAnAddressOutsideAndClosesOnOneInside) {
    EditorFixture f;
    f.Key('G', true);
    GoToBox* box = f.editor.GoToBoxWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "Go To");
    box->Field()->setText("3000");
    // Return with an address outside the range keeps the box open and shows the reason in its
    // note.
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Note()->text(), "3000 is outside 1E00-1FFF");
    // 0x1E42 is offset 0x42 in the shown range.
    box->Field()->setText("0x1E42");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(f.editor.CaretOffset(), 0x42u);
    // Esc closes it without moving.
    f.Key('G', true);
    box->Field()->setText("1E00");
    // Esc closes the box even with a valid address in the field, and the caret stays where it was.
    QTest::keyClick(box->Field(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(f.editor.CaretOffset(), 0x42u);
}

// ---- Find -------------------------------------------------------------------------------------

TEST(HexEditorFind, FindsNextSelectsAndWrapsWithANote) {
    EditorFixture f(64);
    // 0xAB 0xCD at 10 and at 40.
    f.data[10] = 0xAB, f.data[11] = 0xCD, f.data[40] = 0xAB, f.data[41] = 0xCD;
    f.Caret(0);
    // Hex bytes may be separated by spaces. The empty result means a match was found without a
    // wrap.
    EXPECT_EQ(f.editor.Find("ab cd", false, false), "");
    EXPECT_EQ(f.editor.Selection(), Sel(10, 11));
    EXPECT_EQ(f.editor.CaretOffset(), 10u);
    // The next search starts past the current match, so it finds the copy at 40.
    EXPECT_EQ(f.editor.FindAgain(false), "");
    EXPECT_EQ(f.editor.Selection(), Sel(40, 41));
    // Across the wrap: past the end, from the start again.
    EXPECT_EQ(f.editor.FindAgain(false), HexEditor::kWrappedToStart);
    EXPECT_EQ(f.editor.Selection(), Sel(10, 11));
    // Shift+F3 goes back, wrapping at the start.
    EXPECT_EQ(f.editor.FindAgain(true), HexEditor::kWrappedToEnd);
    EXPECT_EQ(f.editor.Selection(), Sel(40, 41));
    EXPECT_EQ(f.editor.FindAgain(true), "");
    EXPECT_EQ(f.editor.Selection(), Sel(10, 11));

    // F3 and Shift+F3 from the editor's keys.
    EXPECT_TRUE(f.Key(VK_F1 + 2, false));
    EXPECT_EQ(f.editor.Selection(), Sel(40, 41));
    EXPECT_TRUE(f.Key(VK_F1 + 2, false, true));
    EXPECT_EQ(f.editor.Selection(), Sel(10, 11));
}

TEST(HexEditorFind, TextNotFoundAndBadHex) {
    EditorFixture f(64);
    f.data[20] = 'O', f.data[21] = 'K';
    f.Caret(30);
    // The text search starts at the caret (30), runs to the end, then wraps and finds "OK" at 20.
    EXPECT_EQ(f.editor.Find("OK", true, false), HexEditor::kWrappedToStart);
    EXPECT_EQ(f.editor.Selection(), Sel(20, 21));
    // The search matches case exactly: "ok" is not there, and a failed search keeps the previous
    // selection.
    EXPECT_EQ(f.editor.Find("ok", true, false), "Not found");
    EXPECT_EQ(f.editor.Selection(), Sel(20, 21));  // the last match stays selected
    EXPECT_EQ(f.editor.Find("4", false, false), "A byte needs two hex digits");
    EXPECT_EQ(f.editor.Find("4G", false, false), "\"G\" is not a hex digit");
    // A match starting at the caret is found (nothing selected yet).
    f.Caret(20);
    // 4F 4B are the ASCII codes of 'O' and 'K', so the hex search finds the same two bytes.
    EXPECT_EQ(f.editor.Find("4F 4B", false, false), "");
    EXPECT_EQ(f.editor.Selection(), Sel(20, 21));
}

TEST(HexEditorFind, TheBoxFindsOnEnterAndGivesTheFocusBackOnEsc) {
    EditorFixture f(64);
    f.data[50] = 0xDE, f.data[51] = 0xAD;
    f.Caret(0);
    f.window.TakeFocus();
    // F3 before anything was searched opens the box.
    f.Key(VK_F1 + 2, false);
    FindBox* box = f.editor.FindBoxWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "Find");
    EXPECT_EQ(box->TextOption()->text(), "Text");
    // With the text option off, "DEAD" is read as the hex bytes DE AD, which sit at 50.
    box->Field()->setText("DEAD");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(f.editor.Selection(), Sel(50, 51));
    EXPECT_EQ(box->Note()->text(), "");
    // With one match only, searching again wraps back to the same bytes and reports the wrap.
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_EQ(box->Note()->text(), HexEditor::kWrappedToStart);
    box->Field()->setText("DEAF");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    EXPECT_EQ(box->Note()->text(), "Not found");
    box->TextOption()->setChecked(true);
    box->Field()->setText("DEAD");
    QTest::keyClick(box->Field(), Qt::Key_Return);
    // With the text option on, "DEAD" means the four characters D, E, A, D, and no such bytes
    // exist.
    EXPECT_EQ(box->Note()->text(), "Not found");  // the characters D E A D are not there
    QTest::keyClick(box->Field(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(f.editor.Selection(), Sel(50, 51));
}

// ---- Either end of any buffer -----------------------------------------------------------------

#ifndef _WIN32
// 4 GiB - 1 bytes of untouched anonymous memory: nothing is read unless painted.
struct HugeBuffer {
    // 0xFFFFFFFF is the largest length a uint32_t holds.
    static constexpr size_t kSize = 0xFFFFFFFF;
    HugeBuffer() {
        // An anonymous MAP_NORESERVE mapping reads as zeros and gets memory only for the pages
        // touched, so it costs address space alone. Where even that is missing, bytes stays null
        // and the test is skipped.
        void* p = mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        bytes = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }
    ~HugeBuffer() {
        if (bytes != nullptr) munmap(bytes, kSize);
    }
    uint8_t* bytes;
};

TEST(HexEditorEnds, CtrlEndAndCtrlHomeReachBothEndsOfFourGigabytes) {
    HugeBuffer huge;
    if (huge.bytes == nullptr) GTEST_SKIP() << "no 4 GiB of address space";
    EditorFixture f(16);
    f.editor.SetDataPointer(huge.bytes, 0xFFFFFFFF, false);
    f.editor.SetReadOnly(true, false);

    // Plain End is left to the control and moves 0x7FFFFFF bytes, far short of the end.
    f.Key(VK_END, false);  // the control's own End: a fixed distance
    EXPECT_EQ(f.editor.CaretOffset(), 0x7FFFFFFu);
    EXPECT_TRUE(f.Key(VK_END, true));
    // Ctrl+End lands on the last byte, length - 1, with the caret on its low digit.
    EXPECT_EQ(f.editor.CaretOffset(), 0xFFFFFFFEu);
    EXPECT_FALSE(f.editor.CaretOnHighDigit());
    // The last row is 0xFFFFFFFF / 16 (bytes FFFFFFF0 to FFFFFFFE); a top row four above it keeps
    // five rows on screen.
    EXPECT_EQ(f.editor.m_nTopRow, 0xFFFFFFFFu / 16 - 4);
    EXPECT_TRUE(f.Key(VK_HOME, true));
    EXPECT_EQ(f.editor.CaretOffset(), 0u);
    EXPECT_EQ(f.editor.m_nTopRow, 0u);
    // With Shift the selection runs to the end.
    f.Key(VK_SHIFT, false, true);
    EXPECT_TRUE(f.Key(VK_END, true, true));
    EXPECT_EQ(f.editor.Selection(), Sel(0, 0xFFFFFFFE));

    // With base 0 and eight digits, addresses equal offsets and the range reads 00000000-FFFFFFFE.
    f.editor.SetAddressBase(0, false);
    f.editor.SetAddressDigits(8, false);
    EXPECT_EQ(f.editor.GoToAddress("FFFFFFFE"), "");
    EXPECT_EQ(f.editor.CaretOffset(), 0xFFFFFFFEu);
    // FFFFFFFF is one past the last byte.
    EXPECT_EQ(f.editor.GoToAddress("FFFFFFFF"), "FFFFFFFF is outside 00000000-FFFFFFFE");
    EXPECT_EQ(f.editor.GoToAddress("80000000"), "");
    EXPECT_EQ(f.editor.CaretOffset(), 0x80000000u);
    // The editor gets an empty buffer before huge unmaps its memory.
    f.editor.SetDataPointer(nullptr, 0, false);
}
#endif

}  // namespace
}  // namespace hexedit::test
