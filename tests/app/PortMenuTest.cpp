// Port mapping from the main window: the menu on the port buttons against a fixed list of
// devices (real files, so that their state can change under the menu), and its tooltips.

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/PortMenu.h"
#include "storage/Profile.h"
#include "res/ResourceIds.h"
#include "tests/app/AppHarness.h"

using apptest::RunProgram;

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString Mapping(int n) {
    return storage::Profile::GetString("PORTS", QStringLiteral("COM%1").arg(n), QString());
}

// A right click as the window system delivers it, so that Qt turns it into a context menu event.
void RightClick(QWidget* w) {
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, w->mapTo(top, w->rect().center()));
}

struct Entry {
    QString text;
    QString data;
    bool checked;
    bool enabled;
};

std::vector<Entry> Entries(const QMenu& menu) {
    std::vector<Entry> entries;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        entries.push_back({a->text(), a->data().toString(), a->isChecked(), a->isEnabled()});
    }
    return entries;
}

// When the popup menu is up, runs `whileOpen` and picks the first entry `pick` accepts with the
// keyboard, as a user would; with no entry accepted the menu is dismissed with Esc.
void ChooseWhenMenuOpens(std::function<bool(QAction*)> pick, std::function<void()> whileOpen = {},
                         int triesLeft = 100) {
    QTimer::singleShot(10, [pick, whileOpen, triesLeft] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ASSERT_GT(triesLeft, 0) << "no menu popped up";
            ChooseWhenMenuOpens(pick, whileOpen, triesLeft - 1);
            return;
        }
        if (whileOpen) whileOpen();
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator() && pick(a)) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    });
}

// When the path dialog of "Other device..." is up, types `path` into it and presses OK (or
// Cancel when `cancel`).
void AnswerPathDialog(const QString& path, bool cancel = false, int triesLeft = 100) {
    QTimer::singleShot(10, [path, cancel, triesLeft] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>() : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
        if (!edit || !buttons) {
            ASSERT_GT(triesLeft, 0) << "no path dialog";
            AnswerPathDialog(path, cancel, triesLeft - 1);
            return;
        }
        edit->selectAll();
        QTest::keyClicks(edit, path);
        buttons->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
    });
}

class PortMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        apptest::ClearStore();
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir("by-id");
        usb = MakeDevice("ttyUSB0");
        acm = MakeDevice("ttyACM0");
        usbById = dir.filePath("by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        ASSERT_TRUE(QFile::link(usb, usbById));
        devices = {{usb, app::StableLinkFor(usb, dir.filePath("by-id")), "FT232R USB UART", "FTDI",
                    "A50285BI"},
                   {acm, app::StableLinkFor(acm, dir.filePath("by-id")), "Pico", "Tools & Co", ""}};
        previous = app::PortMenu::SetDeviceLister([this] { return devices; });
    }
    void TearDown() override { app::PortMenu::SetDeviceLister(previous); }

    QString MakeDevice(const char* name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    QString usb, acm, usbById;
    std::vector<app::SerialDeviceChoice> devices;
    app::SerialDeviceLister previous;
};

TEST_F(PortMenuTest, MenuOffersThePresentDevicesWithTheMappingTicked) {
    EXPECT_EQ(devices[0].stablePath, usbById) << "the by-id link leads to the device";
    EXPECT_TRUE(devices[1].stablePath.isEmpty());

    QWidget owner;
    QPushButton com1, com2, com3, com4;
    app::PortMenu menu(&owner, {&com1, &com2, &com3, &com4});
    storage::Profile::WriteString("PORTS", "COM1", usb);      // by its system path
    storage::Profile::WriteString("PORTS", "COM2", usbById);  // by its stable path
    storage::Profile::WriteString("PORTS", "COM3", acm);
    storage::Profile::WriteString("PORTS", "COM4", "/dev/zelkor-gone");

    const QString usbText = usbById + "  (FT232R USB UART, FTDI, serial A50285BI)";
    const QString acmText = acm + "  (Pico, Tools && Co)";
    struct Case {
        int port;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {1,
         {{usbText, usbById, true, true},
          {acmText, acm, false, true},
          {"Other device...", "", false, true}}},
        {2,
         {{usbText, usbById, true, true},
          {acmText, acm, false, true},
          {"Other device...", "", false, true}}},
        {3,
         {{usbText, usbById, false, true},
          {acmText, acm, true, true},
          {"Other device...", "", false, true}}},
        {4,
         {{usbText, usbById, false, true},
          {acmText, acm, false, true},
          {"/dev/zelkor-gone  (not present)", "/dev/zelkor-gone", true, true},
          {"Other device...", "", false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const std::unique_ptr<QMenu> built = menu.BuildMenu(c.port);
        const std::vector<Entry> got = Entries(*built);
        ASSERT_EQ(got.size(), c.entries.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.entries[i].text) << i;
            EXPECT_EQ(got[i].data, c.entries[i].data) << i;
            EXPECT_EQ(got[i].checked, c.entries[i].checked) << i;
        }
        EXPECT_TRUE(app::PortMenu::IsOtherAction(built->actions().back()));
    }

    devices.clear();
    const std::vector<Entry> none = Entries(*menu.BuildMenu(3));
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0].text, acm + "  (not present)");
    EXPECT_EQ(none[1].text, "No serial devices found");
    EXPECT_FALSE(none[1].enabled);
}

TEST_F(PortMenuTest, ARightClickMapsThePortAndOnlyTheClickSelectsIt) {
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        QWidget* com2 = d.Item(res::IDC_COM2);
        ChooseWhenMenuOpens([&](QAction* a) { return a->data().toString() == usbById; });
        RightClick(com2);
        EXPECT_EQ(Mapping(2), usbById);
        EXPECT_EQ(com2->toolTip(),
                  usbById + "\nPresent. Right-click to map COM2 to another device.");
        // Mapping is not choosing: COM1 stays the selected port.
        EXPECT_TRUE(d.IsDlgButtonChecked(res::IDC_COM1));
        EXPECT_EQ(program.settings.portNumber, "1");

        // The context-menu key on the focused button opens the same menu.
        QWidget* com3 = d.Item(res::IDC_COM3);
        com3->setFocus();
        ChooseWhenMenuOpens([&](QAction* a) { return a->data().toString() == acm; });
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2),
                              com3->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(com3, &key);
        EXPECT_EQ(Mapping(3), acm);

        // Dismissing the menu changes nothing.
        ChooseWhenMenuOpens([](QAction*) { return false; });
        RightClick(com3);
        EXPECT_EQ(Mapping(3), acm);
        QTest::mouseClick(d.Item(res::IDC_EXIT), Qt::LeftButton);
    });
    // Written at exit with the rest of the section.
    const storage::IniFile stored = apptest::ReadStore();
    EXPECT_EQ(stored.Value("PORTS", "COM2"), usbById);
    EXPECT_EQ(stored.Value("PORTS", "COM3"), acm);
    EXPECT_EQ(stored.Value("PORTS", "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(stored.Value("SETTINGS", "COMNR"), "1");
}

TEST_F(PortMenuTest, OtherDeviceTakesATypedPath) {
    QWidget owner;
    QPushButton com1, com2, com3, com4;
    app::PortMenu menu(&owner, {&com1, &com2, &com3, &com4});
    const QString typed = dir.filePath("ttyS7");

    ChooseWhenMenuOpens(&app::PortMenu::IsOtherAction);
    AnswerPathDialog(typed);
    menu.Popup(4, QPoint(10, 10));
    EXPECT_EQ(Mapping(4), typed);
    EXPECT_EQ(
        com4.toolTip(),
        typed +
            "\nNot present: plug the adapter in, or right-click to map COM4 to another device.");

    // Cancel, or an empty path, keeps the mapping.
    ChooseWhenMenuOpens(&app::PortMenu::IsOtherAction);
    AnswerPathDialog("/dev/ttyUSB9", true);
    menu.Popup(4, QPoint(10, 10));
    ChooseWhenMenuOpens(&app::PortMenu::IsOtherAction);
    AnswerPathDialog("   ");
    menu.Popup(4, QPoint(10, 10));
    EXPECT_EQ(Mapping(4), typed);
}

TEST_F(PortMenuTest, ADeviceThatVanishedWhileTheMenuWasOpenIsMappedAndShownMissing) {
    QWidget owner;
    QPushButton com1, com2, com3, com4;
    app::PortMenu menu(&owner, {&com1, &com2, &com3, &com4});
    ChooseWhenMenuOpens([&](QAction* a) { return a->data().toString() == usbById; },
                        [&] {
                            QFile::remove(usb);  // unplugged: its by-id link now leads nowhere
                            devices.erase(devices.begin());
                        });
    menu.Popup(1, QPoint(10, 10));
    EXPECT_EQ(Mapping(1), usbById);
    EXPECT_EQ(
        com1.toolTip(),
        usbById +
            "\nNot present: plug the adapter in, or right-click to map COM1 to another device.");

    // Plugged in again: the next look at the tooltip says so.
    MakeDevice("ttyUSB0");
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), com1.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&com1, &hover);
    EXPECT_EQ(com1.toolTip(), usbById + "\nPresent. Right-click to map COM1 to another device.");
}

}  // namespace
