/*
 * Adds a right-click device menu and a state tooltip to each of the four COM buttons, so that a
 * port number can be mapped to a serial device through PortMap. The event filter on each button
 * routes context-menu events to Popup, which builds a fresh menu from the current device list, and
 * routes tooltip events to RefreshTooltip, which probes the device again. Choosing a device or
 * typing a path goes through Map, which stores the mapping and then updates that button's tooltip.
 * The free functions turn a port's mapping, probe state and serial-open result into the lines the
 * user sees.
 */
#include "app/PortMenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/PortDeviceState.h"
#include "link/PortMap.h"
#include "platform/FileDialog.h"

namespace app {

namespace {

// Marks the "Other device..." action; device actions carry their path instead.
constexpr const char* kOtherProperty = "zelkorOtherDevice";
// Also the text that AskForPath's Browse picker is compared against nowhere; it only labels the
// last menu entry.
const QString kOtherText = QStringLiteral("Other device...");
// Where the Browse picker starts, since serial device nodes live there.
const QString kDeviceFolder = QStringLiteral("/dev");
// SerialPort::Open's results for line settings that were not taken.
constexpr int32_t kOpenSettingsRejected = -2;
constexpr int32_t kOpenSettingsRefused = -1;

// A function-local static: one lister shared by every menu, built on first use.
SerialDeviceLister& Lister() {
    static SerialDeviceLister lister;
    return lister;
}

std::vector<SerialDeviceChoice> ListDevices() {
    // An empty lister falls back to the system's own device list; SetDeviceLister puts another
    // source in its place.
    if (Lister()) return Lister()();
    return PresentSerialDevices();
}

// For example, 3 gives "COM3".
QString PortName(int n) {
    return QStringLiteral("COM%1").arg(n);
}

// A menu text shows "&" only when doubled.
QString MenuText(QString text) {
    // For example, "A&B" becomes "A&&B", so the ampersand is shown instead of marking a shortcut
    // key.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The mapping path, then description, manufacturer and serial number in that order, each trimmed
// and left out when blank.
QString DeviceLabel(const SerialDeviceChoice& device) {
    QStringList details;
    for (const QString& part : {device.description, device.manufacturer}) {
        if (!part.trimmed().isEmpty()) details << part.trimmed();
    }
    if (!device.serialNumber.trimmed().isEmpty())
        details << QStringLiteral("serial %1").arg(device.serialNumber.trimmed());
    QString label = device.MappingPath();
    if (!details.isEmpty())
        label += QStringLiteral("  (%1)").arg(details.join(QStringLiteral(", ")));
    return MenuText(label);
}

// Whether the stored mapping leads to this device, by whichever of its paths it was stored.
bool IsMappedTo(const QString& mapping, const SerialDeviceChoice& device) {
    // A plain text match is tried first; otherwise both paths are resolved through symlinks, and
    // an unresolved mapping, such as one to a missing file, never matches.
    if (mapping == device.systemPath || mapping == device.stablePath) return true;
    const QString target = QFileInfo(mapping).canonicalFilePath();
    return !target.isEmpty() && target == QFileInfo(device.systemPath).canonicalFilePath();
}

// The way to get access, shared by the tooltip and the open failure box.
QString NoAccessAdvice(const devlink::PortDeviceState& state) {
    // A named owning group gets the command that joins it; without one, only the needed access is
    // stated.
    if (!state.group.isEmpty()) {
        return QStringLiteral(
                   "join the group \"%1\" (sudo usermod -aG %1 $USER), then log in again")
            .arg(state.group);
    }
    return QStringLiteral("it needs read and write access");
}

// Marked maybe-unused because the Windows branch of PortTooltip never calls it.
[[maybe_unused]] QString StateLine(int n, const QString& device) {
    const devlink::PortDeviceState state = devlink::ProbePortDevice(device);
    switch (state.access) {
        case devlink::PortDeviceState::Present:
            return QStringLiteral("Present. Right-click to map %1 to another device.")
                .arg(PortName(n));
        case devlink::PortDeviceState::Missing:
            return QStringLiteral(
                       "Not present: plug the adapter in, or right-click to map %1 to another "
                       "device.")
                .arg(PortName(n));
        case devlink::PortDeviceState::NoAccess:
            break;
    }
    // Only NoAccess reaches this line.
    return QStringLiteral("Present, but this user may not open it: %1.").arg(NoAccessAdvice(state));
}

}  // namespace

// The checks run in a fixed order: an empty device first, then the two line-setting results, and
// only then the probed state. A present device whose open failed for any other reason is reported
// as held by another program. For example, result -2 with baud text "abc" gives "<device>: "abc"
// is no baud rate.".
QString PortOpenFailureLine(int n, const QString& device, const devlink::PortDeviceState& state,
                            const QString& baudText, int32_t openResult) {
    if (device.isEmpty()) return QStringLiteral("%1 leads to no device.").arg(PortName(n));
    switch (openResult) {
        case kOpenSettingsRejected:
            return QStringLiteral("%1: \"%2\" is no baud rate.").arg(device, baudText);
        case kOpenSettingsRefused:
            return QStringLiteral("%1: the device refused the baud rate %2.").arg(device, baudText);
        default:
            break;
    }
    switch (state.access) {
        case devlink::PortDeviceState::Missing:
            return QStringLiteral("%1: no such device.").arg(device);
        case devlink::PortDeviceState::NoAccess:
            return QStringLiteral("%1: no access; %2.").arg(device, NoAccessAdvice(state));
        case devlink::PortDeviceState::Present:
            break;
    }
    return QStringLiteral("%1: held by another program.").arg(device);
}

QString PortOpenFailureLine(int n, const QString& baudText, int32_t openResult) {
    // Numbers outside 1 to 4 get no device, so port 5 reads "COM5 leads to no device.".
    const QString device = n >= 1 && n <= 4 ? devlink::PortMap::DeviceForNumber(n) : QString();
    return PortOpenFailureLine(n, device, devlink::ProbePortDevice(device), baudText, openResult);
}

// A present device gets no marker.
QString MappingMarker(const devlink::PortDeviceState& state) {
    switch (state.access) {
        case devlink::PortDeviceState::Missing:
            return QStringLiteral("  (not present)");
        case devlink::PortDeviceState::NoAccess:
            return QStringLiteral("  (no access)");
        case devlink::PortDeviceState::Present:
            break;
    }
    return {};
}

QString PortTooltip(int n) {
    const QString device = devlink::PortMap::DeviceForNumber(n);
#ifdef Q_OS_WIN
    // The name is the device there: nothing to map, nothing to look at beforehand.
    return device;
#else
    // The device path on the first line, its probed state on the second.
    return device + QLatin1Char('\n') + StateLine(n, device);
#endif
}

// The buttons are taken in COM1 to COM4 order, and a null entry is skipped. As a child of the
// owner, this object is deleted along with it.
PortMenu::PortMenu(QWidget* owner, const std::array<QWidget*, 4>& buttons)
    : QObject(owner), owner_(owner), buttons_(buttons) {
    for (int n = 1; n <= 4; ++n) {
        if (QWidget* button = buttons_[n - 1]) {
            button->installEventFilter(this);
            RefreshTooltip(n);
        }
    }
}

PortMenu::~PortMenu() = default;

// The previous lister is handed back so that the caller can put it in place again.
SerialDeviceLister PortMenu::SetDeviceLister(SerialDeviceLister lister) {
    SerialDeviceLister previous = std::move(Lister());
    Lister() = std::move(lister);
    return previous;
}

bool PortMenu::IsOtherAction(const QAction* action) {
    return action && action->property(kOtherProperty).toBool();
}

// Built anew on every right click so that the list and ticks reflect the devices present right
// now.
std::unique_ptr<QMenu> PortMenu::BuildMenu(int n) const {
    auto menu = std::make_unique<QMenu>(owner_);
    menu->setTitle(PortName(n));
    const QString mapping = devlink::PortMap::DeviceForNumber(n);
    const std::vector<SerialDeviceChoice> devices = ListDevices();

    bool ticked = false;
    for (const SerialDeviceChoice& device : devices) {
        QAction* action = menu->addAction(DeviceLabel(device));
        action->setData(device.MappingPath());
        action->setCheckable(true);
        // Only the first matching entry is ticked, even when several listed entries lead to the
        // same device.
        if (!ticked && IsMappedTo(mapping, device)) {
            action->setChecked(true);
            ticked = true;
        }
    }
    // The current mapping stays visible, ticked, even while its device is away; whether it is
    // away is the tooltip's check, since the list leaves out devices such as pseudo-terminals.
    if (!ticked && !mapping.isEmpty()) {
        // A mapping that matches no listed entry is added with a marker from a fresh probe.
        const QString marker = MappingMarker(devlink::ProbePortDevice(mapping));
        QAction* action = menu->addAction(MenuText(mapping + marker));
        action->setData(mapping);
        action->setCheckable(true);
        action->setChecked(true);
    }
    // The disabled note appears even when the current mapping was added above it.
    if (devices.empty())
        menu->addAction(QStringLiteral("No serial devices found"))->setEnabled(false);
    menu->addSeparator();
    QAction* other = menu->addAction(kOtherText);
    other->setProperty(kOtherProperty, true);
    return menu;
}

void PortMenu::Popup(int n, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = BuildMenu(n);
    // Blocks until the menu closes; dismissing it returns null and maps nothing.
    QAction* chosen = menu->exec(globalPos);
    if (!chosen) return;
    // A device chosen after it vanished is still mapped: its stable path comes back with it,
    // and the tooltip tells it is away meanwhile.
    const QString path = IsOtherAction(chosen) ? AskForPath(n) : chosen->data().toString();
    // Map refreshes the tooltip only when PortMap accepts the path.
    Map(n, path);
}

bool PortMenu::Map(int n, const QString& path) {
    if (!devlink::PortMap::SetDeviceForNumber(n, path)) return false;
    RefreshTooltip(n);
    return true;
}

QString PortMenu::AskForPath(int n) const {
    // A stack dialog; every widget and layout is parented to it, directly or through a layout, and
    // goes with it.
    QDialog dialog(owner_);
    dialog.setWindowTitle(PortName(n));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Device for %1:").arg(PortName(n)), &dialog);
    auto* row = new QHBoxLayout;
    auto* path = new QLineEdit(devlink::PortMap::DeviceForNumber(n), &dialog);
    path->setAccessibleName(QStringLiteral("Device path"));
    // Wide enough for about 48 characters.
    path->setMinimumWidth(path->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    label->setBuddy(path);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog);
    // Keeps Enter in the path field from pressing Browse instead of OK.
    browse->setAutoDefault(false);
    row->addWidget(path);
    row->addWidget(browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Captures the dialog by reference; this is only reached while exec below is running.
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, path] {
        // Device nodes are system files, which the platform's own file dialogs leave out.
        platform::KeepToolkitSettingsOut();
        QFileDialog picker(&dialog, QStringLiteral("Device"), kDeviceFolder);
        picker.setOption(QFileDialog::DontUseNativeDialog);
        // System and Hidden entries are included so that device nodes are listed; AnyFile also
        // accepts a name that does not exist.
        picker.setFilter(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        picker.setFileMode(QFileDialog::AnyFile);
        if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
            path->setText(picker.selectedFiles().constFirst());
    });
    // Typing straight away replaces the current mapping.
    path->selectAll();
    // Cancel gives an empty string.
    if (dialog.exec() != QDialog::Accepted) return {};
    return path->text().trimmed();
}

void PortMenu::RefreshTooltip(int n) {
    // Ignores port numbers outside 1 to 4 and buttons that were not given.
    if (n < 1 || n > 4 || !buttons_[n - 1]) return;
    buttons_[n - 1]->setToolTip(PortTooltip(n));
}

int PortMenu::PortOf(QObject* watched) const {
    for (int n = 1; n <= 4; ++n) {
        if (buttons_[n - 1] == watched) return n;
    }
    // 0 means the object is not one of the port buttons.
    return 0;
}

bool PortMenu::eventFilter(QObject* watched, QEvent* event) {
    const int n = PortOf(watched);
    if (n == 0) return QObject::eventFilter(watched, event);
    switch (event->type()) {
#ifndef Q_OS_WIN
        // The device menu exists only outside Windows, where the port name itself is the device.
        case QEvent::ContextMenu:
            Popup(n, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
#endif
        case QEvent::ToolTip:
            // The device may have come, gone or changed owner since the last look.
            RefreshTooltip(n);
            // Not consumed, so Qt goes on to show the tooltip that was just refreshed.
            return false;
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace app
