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

#ifdef __linux__
#include <pty.h>
#include <unistd.h>
#endif

#include "app/PortMenu.h"
#include "res/ResourceIds.h"
#include "storage/Profile.h"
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

    // A mapped device the list leaves out (a pseudo-terminal does not appear there) is still
    // there, as its tooltip says: only a path with nothing at it is "not present".
    devices.clear();
    const std::vector<Entry> none = Entries(*menu.BuildMenu(3));
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0].text, acm);
    EXPECT_TRUE(none[0].checked);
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

#ifdef __linux__
// A pseudo-terminal is no serial device in the list, but it is there and transfers go through
// it: the menu must not call it "(not present)" while its tooltip says "Present".
TEST_F(PortMenuTest, APseudoTerminalIsPresentInTheMenuAsInItsTooltip) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString pty = QString::fromLocal8Bit(name);
    QWidget owner;
    QPushButton com1, com2, com3, com4;
    app::PortMenu menu(&owner, {&com1, &com2, &com3, &com4});
    ASSERT_TRUE(menu.Map(2, pty));
    const std::vector<Entry> entries = Entries(*menu.BuildMenu(2));
    ASSERT_EQ(entries.size(), 4u);  // the two listed devices, the mapping, "Other device..."
    EXPECT_EQ(entries[2].text, pty);
    EXPECT_TRUE(entries[2].checked);
    EXPECT_EQ(com2.toolTip(), pty + "\nPresent. Right-click to map COM2 to another device.");
    close(slave);
    close(master);
}
#endif

// The mark behind a mapping the list does not show follows the tooltip's own check.
TEST(PortMenuMarkerTest, OnlyAPathWithNothingAtItIsNotPresent) {
    using State = devlink::PortDeviceState;
    EXPECT_EQ(app::MappingMarker({State::Missing, {}}), "  (not present)");
    EXPECT_EQ(app::MappingMarker({State::NoAccess, "dialout"}), "  (no access)");
    EXPECT_EQ(app::MappingMarker({State::Present, {}}), "");
}

// The second line of "Can't open COM" for each reason a port does not open.
TEST(PortOpenFailureLineTest, EachReasonNamesTheDeviceAndWhy) {
    using State = devlink::PortDeviceState;
    const QString dev = QStringLiteral("/dev/ttyUSB1");
    struct Case {
        const char* name;
        QString device;
        State state;
        const char* baud;
        int32_t openResult;
        QString line;
    };
    const Case cases[] = {
        {"no such device", dev, {State::Missing, {}}, "9600", -3, dev + ": no such device."},
        {"no access, group known",
         dev,
         {State::NoAccess, "dialout"},
         "9600",
         -3,
         dev + ": no access; join the group \"dialout\" (sudo usermod -aG dialout $USER), "
               "then log in again."},
        {"no access, no group",
         dev,
         {State::NoAccess, {}},
         "9600",
         -3,
         dev + ": no access; it needs read and write access."},
        {"held by another program",
         dev,
         {State::Present, {}},
         "9600",
         -3,
         dev + ": held by another program."},
        // The device opened before the settings were looked at: its state is not the reason.
        {"no baud rate", dev, {State::Present, {}}, "abc", -2, dev + ": \"abc\" is no baud rate."},
        {"empty baud text", dev, {State::Present, {}}, "", -2, dev + ": \"\" is no baud rate."},
        {"settings refused",
         dev,
         {State::Present, {}},
         "300",
         -1,
         dev + ": the device refused the baud rate 300."},
        {"no mapping", QString(), {State::Missing, {}}, "9600", -3, "COM3 leads to no device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::PortOpenFailureLine(3, c.device, c.state, c.baud, c.openResult), c.line);
    }
}

}  // namespace
