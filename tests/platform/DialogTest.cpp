/*
 * Tests platform::Dialog: layout in dialog units of the template font, the item accessors,
 * accessible names, how keys, the close box and the Qt slots end a modal run, initialisation
 * before showing, timers and the system menu. Each test builds a ProbeDialog from SampleTemplate;
 * its handlers record every call and then forward to Dialog, so the default behaviour stays in
 * force unless keepOpen says otherwise. RunModal drives a modal run and runs the given actions
 * while it is up. SystemMenuTest swaps the system menu popup for a recording handler in SetUp and
 * removes it in TearDown, so the real popup is seen only by tests outside that fixture.
 */
#include "platform/Dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "tests/support/ModalRunner.h"

using namespace platform;
using testutil::RunModal;

namespace {

// A small dialog with one of everything the ending rules and the radio groups care about.
DialogTemplate SampleTemplate(const QString& font = QStringLiteral("MS Sans Serif"), int pt = 8) {
    DialogTemplate t;
    t.id = 500;
    t.caption = QStringLiteral("Sample");
    // WS_SYSMENU gives the dialog a system menu; DialogsWithoutOneHaveNone clears this bit to get
    // none.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 200;
    t.cy = 120;
    t.fontName = font;
    t.pointSize = pt;
    // WS_GROUP starts a radio group, so A–C (3010–3012) and X–Y (3020–3021) are separate groups
    // and clicking C leaves X alone. The "Baud:" static comes right before edit 3002, whose
    // expected accessible name is "Baud". The Header static sits at the top, where the right-click
    // test clicks.
    t.items = {
        MakeItem(-1, ItemKind::Static, QStringLiteral("Header"), SS_CENTER, 4, 2, 192, 10),
        MakeItem(3001, ItemKind::PushButton, QStringLiteral("&Go"), WS_TABSTOP, 10, 20, 50, 14),
        MakeItem(-1, ItemKind::Static, QStringLiteral("Baud:"), 0, 10, 40, 30, 8),
        MakeItem(3002, ItemKind::Edit, QString(), ES_RIGHT | WS_BORDER | WS_TABSTOP, 42, 38, 40,
                 12),
        MakeItem(3010, ItemKind::RadioButton, QStringLiteral("A"), WS_GROUP | WS_TABSTOP, 10, 60,
                 30, 10),
        MakeItem(3011, ItemKind::RadioButton, QStringLiteral("B"), 0, 42, 60, 30, 10),
        MakeItem(3012, ItemKind::RadioButton, QStringLiteral("C"), 0, 74, 60, 30, 10),
        MakeItem(3020, ItemKind::RadioButton, QStringLiteral("X"), WS_GROUP | WS_TABSTOP, 10, 76,
                 30, 10),
        MakeItem(3021, ItemKind::RadioButton, QStringLiteral("Y"), 0, 42, 76, 30, 10),
        MakeItem(3030, ItemKind::CheckBox, QStringLiteral("Opt"), WS_GROUP | WS_TABSTOP, 10, 92, 40,
                 10),
        MakeItem(3040, ItemKind::Static, QString(), SS_RIGHT, 100, 92, 60, 10),
        MakeItem(-1, ItemKind::Static, QString(), SS_BLACKFRAME, 8, 58, 100, 30),
    };
    return t;
}

// Records every handler call; ending behaviour is the base class's unless told otherwise.
class ProbeDialog : public Dialog {
  public:
    explicit ProbeDialog(const DialogTemplate& t = SampleTemplate()) : Dialog(t) {}

    // While true, OnOK and OnCancel only count, so the tests can check that nothing but EndDialog
    // ends the run.
    bool keepOpen = false;  // OnOK / OnCancel do nothing
    bool initResult = true;
    int endInInit = 0;  // non-zero: EndDialog with it from OnInitDialog
    std::vector<std::pair<int, int>> commands;
    std::vector<uint32_t> sysCommands;
    std::vector<int> timers;
    int oks = 0, cancels = 0, closes = 0, destroys = 0, inits = 0;
    // Starts true, so a false value proves OnInitDialog ran while the dialog was still hidden.
    bool shownDuringInit = true;

  protected:
    // Any EndDialog from endInInit happens here, before the dialog is shown; the return value is
    // what decides the initial focus, as the init test checks.
    bool OnInitDialog() override {
        ++inits;
        shownDuringInit = isVisible();
        if (endInInit) EndDialog(endInInit);
        return initResult;
    }
    // Forwarding keeps whatever the base does with a command, so the recording never changes the
    // behaviour under test.
    void OnCommand(int id, int code) override {
        commands.emplace_back(id, code);
        Dialog::OnCommand(id, code);
    }
    void OnOK() override {
        ++oks;
        if (!keepOpen) Dialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        if (!keepOpen) Dialog::OnCancel();
    }
    void OnClose() override {
        ++closes;
        Dialog::OnClose();
    }
    // Forwarding lets SC_CLOSE go on to OnClose and then OnCancel, which the close box test
    // counts.
    void OnSysCommand(uint32_t id) override {
        sysCommands.push_back(id);
        Dialog::OnSysCommand(id);
    }
    // Timer ticks are only recorded, not forwarded.
    void OnTimer(int id) override { timers.push_back(id); }
    void OnDestroy() override { ++destroys; }
};

// Builds a rect in dialog units as a plain QRect; only MapDialogRect turns it into pixels.
QRect Dlu(int x, int y, int cx, int cy) {
    return QRect(x, y, cx, cy);
}

}  // namespace

TEST(DialogLayout, ControlsArePlacedInDialogUnitsOfTheDialogFont) {
    ProbeDialog d;
    // The base units are the dialog font's average letter width and its height.
    const QFontMetrics fm(d.font());
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average letter width, and (x + 1) / 2 halves it with rounding up:
    // an advance of 338 px gives 13, then (13 + 1) / 2 = 7.
    EXPECT_EQ(d.BaseUnitX(), (letters / 26 + 1) / 2);
    EXPECT_EQ(d.BaseUnitY(), fm.height());
    // Four horizontal dialog units make one BaseUnitX and eight vertical ones make one BaseUnitY.
    EXPECT_EQ(d.MapDialogRect(Dlu(0, 0, 4, 8)).size(), QSize(d.BaseUnitX(), d.BaseUnitY()));

    EXPECT_EQ(d.size(), d.MapDialogRect(Dlu(0, 0, 200, 120)).size());
    EXPECT_EQ(d.Item(3001)->geometry(), d.MapDialogRect(Dlu(10, 20, 50, 14)));
    EXPECT_EQ(d.Item(3002)->geometry(), d.MapDialogRect(Dlu(42, 38, 40, 12)));
    // Mapping rounds to the nearest pixel: with BaseUnitX 6, (10 * 6 + 2) / 4 = 15; with BaseUnitY
    // 13, (20 * 13 + 4) / 8 = 33.
    EXPECT_EQ(d.MapDialogRect(Dlu(10, 20, 50, 14)).x(), (10 * d.BaseUnitX() + 2) / 4);
    EXPECT_EQ(d.MapDialogRect(Dlu(10, 20, 50, 14)).y(), (20 * d.BaseUnitY() + 4) / 8);
}

TEST(DialogLayout, TheFontSetsTheScaleAndFixedsysIsFixedPitch) {
    ProbeDialog small(SampleTemplate(QStringLiteral("MS Sans Serif"), 8));
    ProbeDialog large(SampleTemplate(QStringLiteral("MS Sans Serif"), 16));
    // Doubling the point size must grow the dialog by more than half in each direction, which
    // shows that the font sets the scale.
    EXPECT_GT(large.width(), small.width() * 3 / 2);
    EXPECT_GT(large.height(), small.height() * 3 / 2);

    ProbeDialog fixed(SampleTemplate(QStringLiteral("Fixedsys"), 8));
    // Fixedsys has to map to a fixed-pitch font that keeps the template's point size.
    EXPECT_TRUE(QFontInfo(fixed.font()).fixedPitch());
    EXPECT_EQ(fixed.font().pointSize(), 8);
    EXPECT_EQ(small.font().pointSize(), 8);
}

TEST(DialogItems, GetDlgItemIntReadsLeadingDigitsOnly) {
    struct Case {
        const char* text;
        bool isSigned;
        uint32_t value;
        bool translated;
    };
    // Leading spaces are skipped, digits are read up to the first non-digit, '-' is accepted only
    // when signed and '+' never is. Overflow clamps and reports failure: "4294967296" unsigned
    // gives 4294967295 with translated false.
    const Case cases[] = {
        {"1500", false, 1500, true},
        {"   42", false, 42, true},
        {"12abc", false, 12, true},
        {"7 8", false, 7, true},
        {"", false, 0, false},
        {"abc", false, 0, false},
        {"-5", false, 0, false},
        {"  -5", true, static_cast<uint32_t>(-5), true},
        {"-", true, 0, false},
        {"+5", false, 0, false},
        {"4294967295", false, 4294967295u, true},
        {"4294967296", false, 4294967295u, false},
        {"99999999999999999999999", false, 4294967295u, false},
        {"2147483647", true, 2147483647u, true},
        {"2147483648", true, 2147483647u, false},
        {"-2147483648", true, 0x80000000u, true},
        {"-2147483649", true, 0x80000000u, false},
        {"\xd9\xa3", false, 0, false},  // an Arabic-Indic digit is not a digit here
    };
    ProbeDialog d;
    for (const Case& c : cases) {
        d.SetDlgItemText(3002, QString::fromUtf8(c.text));
        // Starting from the opposite of the expected flag proves that the call really writes it.
        bool translated = !c.translated;
        EXPECT_EQ(d.GetDlgItemInt(3002, &translated, c.isSigned), c.value) << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    EXPECT_EQ(d.GetDlgItemInt(9999), 0u);  // no such control
}

TEST(DialogItems, TextOfStaticsKeepsWhatWasSetAndShowsPrefixesResolved) {
    ProbeDialog d;
    // The text reads back with its & markers as set, but the label shows them resolved: "&&"
    // becomes "&" and the lone "&" before c disappears.
    d.SetDlgItemText(3040, QStringLiteral("A&&B &c"));
    EXPECT_EQ(d.GetDlgItemText(3040), QStringLiteral("A&&B &c"));
    EXPECT_EQ(d.ItemAs<QLabel>(3040)->text(), QStringLiteral("A&B c"));
    d.SetDlgItemText(3040, QStringLiteral("<b>not bold</b>"));
    // Plain text format keeps markup from being rendered, so the tags show literally.
    EXPECT_EQ(d.ItemAs<QLabel>(3040)->textFormat(), Qt::PlainText);
    // A signed int is formatted with its sign: the bit pattern of -15 shows as "-15".
    d.SetDlgItemInt(3040, static_cast<uint32_t>(-15), true);
    EXPECT_EQ(d.GetDlgItemText(3040), QStringLiteral("-15"));
    EXPECT_EQ(d.Item(4242), nullptr);
    d.SetDlgItemText(4242, QStringLiteral("ignored"));  // no such control: nothing happens
}

TEST(DialogItems, EditChangesAreDispatchedEvenForTheSameText) {
    ProbeDialog d;
    d.SetDlgItemText(3002, QStringLiteral("9600"));
    d.SetDlgItemText(3002, QStringLiteral("9600"));
    QTest::keyClicks(d.Item(3002), QStringLiteral("1"));
    int changes = 0;
    for (auto [id, code] : d.commands)
        if (id == 3002 && code == EN_CHANGE) ++changes;
    // Two sets of the same text plus one typed key make three EN_CHANGE notifications: setting an
    // unchanged text still counts.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(d.GetDlgItemText(3002), QStringLiteral("96001"));
}

TEST(DialogItems, AutomaticRadioButtonsFollowTheTemplateGroups) {
    ProbeDialog d;
    // Checks the third id and unchecks the rest of the inclusive range from the first to the
    // second id.
    d.CheckRadioButton(3010, 3012, 3011);
    d.CheckRadioButton(3020, 3021, 3020);
    EXPECT_EQ(d.IsDlgButtonChecked(3010), 0);
    EXPECT_EQ(d.IsDlgButtonChecked(3011), 1);
    EXPECT_EQ(d.IsDlgButtonChecked(3012), 0);

    d.show();
    QTest::mouseClick(d.Item(3012), Qt::LeftButton);
    EXPECT_EQ(d.IsDlgButtonChecked(3011), 0);
    EXPECT_EQ(d.IsDlgButtonChecked(3012), 1);
    // The other group is untouched.
    EXPECT_EQ(d.IsDlgButtonChecked(3020), 1);
    EXPECT_EQ(d.commands.back(), std::make_pair(3012, BN_CLICKED));

    // Checking outside the range leaves all of the range unchecked, as Windows allows.
    d.CheckRadioButton(3010, 3012, 0);
    EXPECT_EQ(d.IsDlgButtonChecked(3010) + d.IsDlgButtonChecked(3011) + d.IsDlgButtonChecked(3012),
              0);

    QTest::mouseClick(d.Item(3030), Qt::LeftButton);
    EXPECT_EQ(d.IsDlgButtonChecked(3030), 1);
    // CheckDlgButton with 0 clears a box that was checked by a mouse click.
    d.CheckDlgButton(3030, 0);
    EXPECT_EQ(d.IsDlgButtonChecked(3030), 0);
    d.hide();
}

TEST(DialogItems, EveryControlHasAnAccessibleName) {
    ProbeDialog d;
    // The push button's name drops the & mnemonic, the edit takes its name from the static before
    // it without the colon, and a static without text gets "static text" plus its id.
    EXPECT_EQ(d.Item(3001)->accessibleName(), QStringLiteral("Go"));
    EXPECT_EQ(d.Item(3002)->accessibleName(), QStringLiteral("Baud"));  // its label
    EXPECT_EQ(d.Item(3010)->accessibleName(), QStringLiteral("A"));
    EXPECT_EQ(d.Item(3040)->accessibleName(), QStringLiteral("static text 3040"));
    // Every direct child must have a name, including the black frame that has no id and no text.
    for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
    EXPECT_EQ(d.accessibleName(), QStringLiteral("Sample"));
}

TEST(DialogEnding, EscEnterAndTheCloseBoxFollowTheWindowsRules) {
    {  // Esc is the cancel command.
        ProbeDialog d;
        EXPECT_EQ(RunModal(d, [&] { QTest::keyClick(&d, Qt::Key_Escape); }), IDCANCEL);
        EXPECT_EQ(d.cancels, 1);
    }
    {  // Enter with the focus in an edit is the OK command.
        ProbeDialog d;
        EXPECT_EQ(RunModal(d,
                           [&] {
                               d.Item(3002)->setFocus();
                               QTest::keyClick(d.Item(3002), Qt::Key_Return);
                           }),
                  IDOK);
        EXPECT_EQ(d.oks, 1);
    }
    {  // Enter on a focused push button clicks that button instead.
        ProbeDialog d;
        EXPECT_EQ(RunModal(d,
                           [&] {
                               d.Item(3001)->setFocus();
                               QTest::keyClick(d.Item(3001), Qt::Key_Return);
                               // Enter only clicked the button, so the run is still going and
                               // EndDialog supplies the result.
                               d.EndDialog(77);
                           }),
                  77);
        EXPECT_EQ(d.oks, 0);
        ASSERT_FALSE(d.commands.empty());
        EXPECT_EQ(d.commands.front(), std::make_pair(3001, BN_CLICKED));
    }
    {  // The close box is the system Close command, which by default closes like Cancel.
        ProbeDialog d;
        // close() goes through the system Close command, then OnClose, then OnCancel, which ends
        // the run with IDCANCEL.
        EXPECT_EQ(RunModal(d, [&] { d.close(); }), IDCANCEL);
        ASSERT_EQ(d.sysCommands.size(), 1u);
        EXPECT_EQ(d.sysCommands[0], SC_CLOSE);
        EXPECT_EQ(d.closes, 1);
        EXPECT_EQ(d.cancels, 1);
    }
    {  // Alt+F4 too.
        ProbeDialog d;
        EXPECT_EQ(RunModal(d, [&] { QTest::keyClick(&d, Qt::Key_F4, Qt::AltModifier); }), IDCANCEL);
        EXPECT_EQ(d.closes, 1);
    }
}

TEST(DialogEnding, OnlyEndDialogEndsTheModalRun) {
    ProbeDialog d;
    d.keepOpen = true;
    bool stillRunning = false;
    // Each key, close() and each QDialog slot reaches the handlers, but with keepOpen none of them
    // ends the run; done(5) does not end it either.
    const int result = RunModal(d, [&] {
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Return);
        d.close();
        d.accept();
        d.reject();
        d.done(5);
        // Lets queued events run, so the check below sees the state after all the attempts.
        QApplication::processEvents();
        stillRunning = d.IsInModalRun() && d.isVisible();
        d.EndDialog(42);
    });
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(d.oks, 1);  // accept(); Enter clicked the focused push button
    ASSERT_GE(d.commands.size(), 2u);
    EXPECT_EQ(d.commands[1], std::make_pair(3001, BN_CLICKED));
    EXPECT_EQ(d.cancels, 3);  // Esc, the close box and reject()
    // OnDestroy runs once, when the run ends through EndDialog.
    EXPECT_EQ(d.destroys, 1);
    EXPECT_FALSE(d.isVisible());
}

TEST(DialogEnding, InitialisationRunsBeforeShowingAndMayEndAtOnce) {
    {
        ProbeDialog d;
        d.endInInit = 9;
        // EndDialog inside OnInitDialog ends the run at once with that code; the dialog is never
        // shown, yet OnDestroy still runs.
        EXPECT_EQ(d.DoModal(), 9);
        EXPECT_FALSE(d.shownDuringInit);
        EXPECT_EQ(d.destroys, 1);
    }
    {  // true puts the focus on the first tab stop
        ProbeDialog d;
        QWidget* focused = nullptr;
        RunModal(d, [&] {
            focused = d.focusWidget();
            d.EndDialog(0);
        });
        // 3001 is the first item with WS_TABSTOP, so it gets the focus when OnInitDialog returns
        // true.
        EXPECT_EQ(focused, d.Item(3001));
    }
}

TEST(DialogTimers, TicksArriveByIdUntilKilled) {
    ProbeDialog d;
    RunModal(d, [&] {
        // Both timers fire every 10 ms; after up to 2 s and four ticks they are killed, and a 60
        // ms wait must add no further ticks.
        d.SetTimer(1, 10);
        d.SetTimer(2, 10);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.timers.size() >= 4; }, 2000));
        d.KillTimer(1);
        d.KillTimer(2);
        const size_t seen = d.timers.size();
        QTest::qWait(60);
        EXPECT_EQ(d.timers.size(), seen);
        d.EndDialog(0);
    });
    EXPECT_NE(std::count(d.timers.begin(), d.timers.end(), 1), 0);
    EXPECT_NE(std::count(d.timers.begin(), d.timers.end(), 2), 0);
    // Killing an id that was never set returns false.
    EXPECT_FALSE(d.KillTimer(3));
}

class SystemMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Stands in for the popup: it records the entries and returns choice as the chosen id,
        // where 0 means dismissed.
        Dialog::SetSystemMenuHandler(
            [this](QWidget*, const std::vector<SystemMenuEntry>& entries, const QPoint&) {
                shown.push_back(entries);
                return choice;
            });
    }
    // Removing the handler lets later tests get the real popup.
    void TearDown() override { Dialog::SetSystemMenuHandler(nullptr); }

    std::vector<std::vector<SystemMenuEntry>> shown;
    uint32_t choice = 0;
};

TEST_F(SystemMenuTest, AltSpaceOpensItAndAppendedEntriesReachOnSysCommand) {
    ProbeDialog d;
    SystemMenu* menu = d.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    menu->AppendMenu(MF_SEPARATOR, 0, QString());
    menu->AppendMenu(MF_STRING, 0x0010, QStringLiteral("&About..."));
    choice = 0x0010;
    d.show();
    QTest::keyClick(&d, Qt::Key_Space, Qt::AltModifier);
    ASSERT_EQ(shown.size(), 1u);
    // The built-in Close entry comes first, then the two appended ones.
    ASSERT_EQ(shown[0].size(), 3u);
    EXPECT_EQ(shown[0][0].id, SC_CLOSE);
    EXPECT_TRUE(shown[0][1].separator);
    EXPECT_EQ(shown[0][2].text, QStringLiteral("&About..."));
    EXPECT_EQ(d.sysCommands, std::vector<uint32_t>{0x0010});

    choice = 0;  // dismissed: no command
    QTest::keyClick(&d, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(d.sysCommands.size(), 1u);
    d.hide();
}

TEST_F(SystemMenuTest, RightClickOnTheHeaderOpensItButNotBelow) {
    ProbeDialog d;
    d.show();
    auto rightClick = [&](QWidget* target, QPoint pos) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &e);
    };
    // y = 2 is in the header band, so the menu opens; a click near the bottom edge must not open
    // it.
    rightClick(&d, QPoint(d.width() / 2, 2));
    EXPECT_EQ(shown.size(), 1u);
    // On the header label: the click passes through to the dialog.
    QLabel* header = nullptr;
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Header")) header = l;
    ASSERT_NE(header, nullptr);
    rightClick(header, QPoint(3, 3));
    EXPECT_EQ(shown.size(), 2u);
    rightClick(&d, QPoint(d.width() / 2, d.height() - 2));
    EXPECT_EQ(shown.size(), 2u);
    d.hide();
}

TEST(SystemMenu, DialogsWithoutOneHaveNone) {
    DialogTemplate t = SampleTemplate();
    t.style &= ~WS_SYSMENU;
    ProbeDialog d(t);
    EXPECT_EQ(d.GetSystemMenu(), nullptr);
}

TEST(SystemMenu, TheRealPopupListsTheEntriesAndRunsTheChosenOne) {
    ProbeDialog d;
    d.GetSystemMenu()->AppendMenu(MF_SEPARATOR, 0, QString());
    d.GetSystemMenu()->AppendMenu(MF_STRING, 0x0010, QStringLiteral("&About..."));
    QStringList texts;
    // Runs inside the popup's own event loop, reads its entries and picks the last one, About,
    // with Return.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QString("-") : a->text());
        menu->setActiveAction(menu->actions().last());
        QTest::keyClick(menu, Qt::Key_Return);
    });
    d.show();
    QTest::keyClick(&d, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Close\tAlt+F4"), QStringLiteral("-"),
                                  QStringLiteral("&About...")}));
    EXPECT_EQ(d.sysCommands, std::vector<uint32_t>{0x0010});
    d.hide();
}

TEST(DialogEnding, DeletingTheDialogDuringItsRunEndsTheRunSafely) {
    auto* d = new ProbeDialog;
    QPointer<ProbeDialog> watch(d);
    // The deletion is queued and runs inside the modal loop; DoModal must then return -1, and the
    // QPointer proves that the object is gone.
    QTimer::singleShot(0, d, [d] { d->deleteLater(); });
    EXPECT_EQ(d->DoModal(), -1);
    EXPECT_TRUE(watch.isNull());
}
