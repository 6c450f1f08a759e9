// The About box and the web addresses: reached from the system menu, the header band's right
// click and F1; closed by OK, Esc and the close box; both links open their address.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "app/AboutDialog.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "tests/app/AppHarness.h"
#include "tests/support/UrlRecorder.h"

using apptest::RunProgram;

namespace {

// Id the system-menu handler returns to choose About, and the id the About entry must carry; the
// close test also sends it with the low bits 0x3 set, which must still open the box.
constexpr uint32_t kAboutCommand = 0x0010;
// The box must show this credit verbatim; its length is also checked as 33 characters, so changing
// the text means changing that count too.
const char* const kCredit = "Made by the ZELKOR workbench crew";

// Null unless the active modal widget is an About box that is also visible, so a box that is
// hidden is never acted on.
app::AboutDialog* FrontAbout() {
    auto* about = qobject_cast<app::AboutDialog*>(QApplication::activeModalWidget());
    return about && about->isVisible() ? about : nullptr;
}

// Runs `act` on the About box as soon as it is up (it runs its own modal loop, so this has to
// be arranged before the box is asked for). A box that `act` leaves open is ended after a while
// and the test fails, instead of hanging.
void WhenAboutShows(std::function<void(app::AboutDialog&)> act) {
    // Parented to qApp so the timer is freed with the application even if neither branch below
    // ever reaches deleteLater.
    auto* poll = new QTimer(qApp);
    // Held in a shared_ptr because the lambda is not mutable and holds copies of its captures;
    // every tick must add to the same count.
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        if (app::AboutDialog* about = FrontAbout()) {
            // deleteLater, not delete, since the timer is inside its own timeout; stop keeps it
            // from firing again before it goes.
            poll->deleteLater();
            poll->stop();
            // A QPointer goes null once the box is destroyed, so the later check never touches a
            // freed dialog.
            QPointer<app::AboutDialog> box(about);
            // act usually closes the box from within nested event loops, so the box may be gone
            // afterwards; only the QPointer is used from here on.
            act(*about);
            // A box still in its modal run three seconds after act is a failure; ending it with
            // IDCANCEL lets the waiting caller return.
            QTimer::singleShot(3000, [box] {
                if (box && box->IsInModalRun()) {
                    ADD_FAILURE() << "the About box stayed open";
                    box->EndDialog(platform::IDCANCEL);
                }
            });
        } else if ((*waited += 10) > 5000) {
            poll->deleteLater();
            poll->stop();
        }
    });
    // Started before the box is asked for, because that request blocks inside the box's modal loop
    // until it closes.
    poll->start(10);
}

// The point (150, 10) is in dialog units, turned into pixels by MapDialogRect; with no child there
// the dialog itself takes the events.
QWidget* HeaderBand(app::MainDialog& d) {
    const QPoint inBand = d.MapDialogRect(QRect(150, 10, 0, 0)).topLeft();
    QWidget* w = d.childAt(inBand);
    return w ? w : &d;
}

class AboutBoxTest : public ::testing::Test {
  protected:
    // Every test starts from an empty settings store.
    void SetUp() override { apptest::ClearStore(); }
    // Drops the test's menu handler so a later test gets the real popup again.
    void TearDown() override { platform::Dialog::SetSystemMenuHandler({}); }
    apptest::MessageBoxRecorder boxes;
};

TEST_F(AboutBoxTest, SystemMenuEndsWithTheAboutEntryWhichOpensTheBox) {
    std::vector<platform::SystemMenuEntry> offered;
    // Stands in for the popup: it records what the menu would offer and answers at once as if
    // About were chosen.
    platform::Dialog::SetSystemMenuHandler(
        [&](QWidget*, const std::vector<platform::SystemMenuEntry>& entries, const QPoint&) {
            offered = entries;
            return kAboutCommand;
        });
    bool shown = false;
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        WhenAboutShows([&](app::AboutDialog& about) {
            shown = true;
            EXPECT_EQ(about.windowTitle(), QStringLiteral("About ZELKOR"));
            EXPECT_EQ(about.GetDlgItemText(res::IDC_ABOUT_CREDIT), QString::fromLatin1(kCredit));
            EXPECT_EQ(about.GetDlgItemText(res::IDC_ABOUT_CREDIT).size(), 33);
            // The version, as "zelkor --version" tells it.
            bool versionShown = false;
            for (QLabel* label : about.findChildren<QLabel*>())
                versionShown |= label->text().startsWith("Version " + res::ProductVersion());
            EXPECT_TRUE(versionShown);
            // Without this, an empty version would let the loop above pass on any label that
            // merely starts with "Version ".
            EXPECT_FALSE(res::ProductVersion().isEmpty());
            auto* link = about.ItemAs<QLabel>(res::IDC_WEBLINK_ABOUT);
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->text(), QString::fromLatin1(res::kWebAddress));
            EXPECT_TRUE(link->font().underline());
            EXPECT_EQ(about.focusWidget(), about.Item(res::IDC_ABOUT_OK));
            // A picture for people to look at; nothing checks it.
            about.grab().save(QStringLiteral(ZELKOR_ARTIFACTS "/about.png"));
            QTest::mouseClick(about.Item(res::IDC_ABOUT_OK), Qt::LeftButton);
        });
        // Alt+Space asks for the system menu; the About box runs its modal loop inside this call,
        // so shown is already set when it returns.
        QTest::keyClick(&d, Qt::Key_Space, Qt::AltModifier);
        EXPECT_TRUE(shown);
        // Back in the main dialog, which is still running.
        EXPECT_EQ(apptest::FrontMainDialog(), &d);
        EXPECT_TRUE(d.IsInModalRun());
        QTest::mouseClick(d.Item(res::IDC_EXIT), Qt::LeftButton);
    });

    // At least Close first, a separator, and About last.
    ASSERT_GE(offered.size(), 3u);
    const auto& last = offered.back();
    EXPECT_EQ(last.id, kAboutCommand);
    EXPECT_EQ(last.text, QStringLiteral("&About ZELKOR..."));
    EXPECT_EQ(last.text, res::LoadString(res::IDS_ABOUTBOX));
    EXPECT_TRUE(offered[offered.size() - 2].separator);
    EXPECT_EQ(offered.front().id, platform::SC_CLOSE);
}

struct CloseCase {
    const char* name;
    std::function<void(app::AboutDialog&)> close;
};
// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class AboutBoxCloses : public AboutBoxTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(AboutBoxCloses, AndTheMainDialogCarriesOn) {
    app::ProgrammerApp program;
    int opened = 0;
    RunProgram(program, [&](app::MainDialog& d) {
        // The low four bits of a system command do not matter.
        for (uint32_t command : {kAboutCommand, kAboutCommand | 0x3}) {
            WhenAboutShows([&](app::AboutDialog& about) {
                ++opened;
                GetParam().close(about);
            });
            // Returns only once the box has been closed, so each command's box is handled before
            // the next is sent.
            d.SendSysCommand(command);
        }
        EXPECT_TRUE(d.IsInModalRun());
        QTest::mouseClick(d.Item(res::IDC_EXIT), Qt::LeftButton);
    });
    // One opening per command, each closed the same way.
    EXPECT_EQ(opened, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AboutBoxCloses,
    ::testing::Values(
        CloseCase{"Ok",
                  [](app::AboutDialog& a) {
                      QTest::mouseClick(a.Item(res::IDC_ABOUT_OK), Qt::LeftButton);
                  }},
        CloseCase{"Enter", [](app::AboutDialog& a) { QTest::keyClick(&a, Qt::Key_Return); }},
        CloseCase{"Escape", [](app::AboutDialog& a) { QTest::keyClick(&a, Qt::Key_Escape); }},
        CloseCase{"CloseBox", [](app::AboutDialog& a) { a.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AboutBoxTest, F1OpensTheBoxWhereverTheFocusIs) {
    app::ProgrammerApp program;
    int opened = 0;
    RunProgram(program, [&](app::MainDialog& d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        for (int id : {res::IDC_FILE_OPEN, res::IDC_HEXEDIT, res::IDC_BAUD}) {
            // Offscreen nothing hands the activation back after a box, as a window manager does.
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            d.Item(id)->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), d.Item(id));
            WhenAboutShows([&](app::AboutDialog& about) {
                ++opened;
                QTest::keyClick(&about, Qt::Key_Escape);
            });
            // F1 is sent to whichever control holds the focus; the box must open from every one of
            // them.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        }
        QTest::mouseClick(d.Item(res::IDC_EXIT), Qt::LeftButton);
    });
    EXPECT_EQ(opened, 3);
}

TEST_F(AboutBoxTest, HeaderBandRightClickOpensTheWindowMenu) {
    app::ProgrammerApp program;
    QStringList entries;
    bool shown = false;
    RunProgram(program, [&](app::MainDialog& d) {
        QWidget* band = HeaderBand(d);
        const QPoint where = band->rect().center();

        // The band says what a right click does there.
        QHelpEvent tip(QEvent::ToolTip, where, band->mapToGlobal(where));
        // Asks for the tooltip directly, without a real hover.
        QApplication::sendEvent(band, &tip);
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Right-click")));
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("F1")));
        QToolTip::hideText();

        // The real popup: read it, picture it, and choose "About" from the keyboard.
        QTimer::singleShot(100, [&] {
            // Runs 100 ms after the right click, while the popup is up.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << "no window menu after the right click";
            QAction* about = nullptr;
            for (QAction* a : menu->actions()) {
                entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
                // About is found by the command id in its data, not by its text.
                if (a->data().toUInt() == kAboutCommand) about = a;
            }
            // Saved only on xcb, where grabbing window 0 takes the whole screen; on other
            // platforms, offscreen among them, no picture is taken.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    QStringLiteral(ZELKOR_ARTIFACTS "/window-menu.png"));
            ASSERT_NE(about, nullptr);
            WhenAboutShows([&](app::AboutDialog& box) {
                shown = true;
                QTest::keyClick(&box, Qt::Key_Escape);
            });
            menu->setActiveAction(about);
            // Chooses About from the keyboard; the About box then runs its modal loop inside this
            // call.
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // What the window system makes of a right click on the band.
        QContextMenuEvent click(QContextMenuEvent::Mouse, where, band->mapToGlobal(where));
        // The popup this opens is read and answered by the timer above.
        QApplication::sendEvent(band, &click);
        QTest::qWait(200);  // the popup, and then the About box, run from the timer above
        // Up to about three more seconds for the box to come and go.
        for (int i = 0; i < 300 && !shown; ++i) QTest::qWait(10);
        QTest::mouseClick(d.Item(res::IDC_EXIT), Qt::LeftButton);
    });
    EXPECT_TRUE(shown);
    // Close shows its shortcut after a tab; "-" marks the separator.
    EXPECT_EQ(entries, (QStringList{"&Close\tAlt+F4", "-", "&About ZELKOR..."}));
}

TEST_F(AboutBoxTest, BothWebAddressesOpenAndLeaveTheirDialogOpen) {
    testsupport::UrlRecorder browser;
    const QUrl address(QString::fromLatin1(res::kWebAddress));
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        auto* mainLink = d.ItemAs<QLabel>(res::IDC_WEBLINK_MAIN);
        ASSERT_NE(mainLink, nullptr);
        // Clicked at the centre, where the label shows its text.
        QTest::mouseClick(mainLink, Qt::LeftButton, Qt::NoModifier, mainLink->rect().center());
        // The recorder notes each address instead of starting a browser.
        ASSERT_EQ(browser.opened.size(), 1u);
        EXPECT_EQ(browser.opened[0], address);
        EXPECT_TRUE(d.IsInModalRun());

        WhenAboutShows([&](app::AboutDialog& about) {
            auto* link = about.ItemAs<QLabel>(res::IDC_WEBLINK_ABOUT);
            QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
            // The main dialog's link counted once already.
            EXPECT_EQ(browser.opened.size(), 2u);
            EXPECT_TRUE(about.IsInModalRun());
            EXPECT_EQ(FrontAbout(), &about);
            QTest::keyClick(&about, Qt::Key_Escape);
        });
        d.SendSysCommand(kAboutCommand);
        QTest::mouseClick(d.Item(res::IDC_EXIT), Qt::LeftButton);
    });
    ASSERT_EQ(browser.opened.size(), 2u);
    EXPECT_EQ(browser.opened[1], address);
    // Neither click brought up a message box.
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
