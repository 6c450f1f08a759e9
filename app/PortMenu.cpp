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

namespace app {

namespace {

// Marks the "Other device..." action; device actions carry their path instead.
constexpr const char* kOtherProperty = "zelkorOtherDevice";
const QString kOtherText = QStringLiteral("Other device...");
const QString kDeviceFolder = QStringLiteral("/dev");

SerialDeviceLister& Lister() {
    static SerialDeviceLister lister;
    return lister;
}

std::vector<SerialDeviceChoice> ListDevices() {
    if (Lister()) return Lister()();
    return PresentSerialDevices();
}

QString PortName(int n) {
    return QStringLiteral("COM%1").arg(n);
}

// A menu text shows "&" only when doubled.
QString MenuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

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
    if (mapping == device.systemPath || mapping == device.stablePath) return true;
    const QString target = QFileInfo(mapping).canonicalFilePath();
    return !target.isEmpty() && target == QFileInfo(device.systemPath).canonicalFilePath();
}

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
    if (!state.group.isEmpty()) {
        return QStringLiteral(
                   "Present, but this user may not open it: join the group \"%1\" "
                   "(sudo usermod -aG %1 $USER), then log in again.")
            .arg(state.group);
    }
    return QStringLiteral(
        "Present, but this user may not open it: it needs read and write access.");
}

}  // namespace

QString PortTooltip(int n) {
    const QString device = devlink::PortMap::DeviceForNumber(n);
#ifdef Q_OS_WIN
    // The name is the device there: nothing to map, nothing to look at beforehand.
    return device;
#else
    return device + QLatin1Char('\n') + StateLine(n, device);
#endif
}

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

SerialDeviceLister PortMenu::SetDeviceLister(SerialDeviceLister lister) {
    SerialDeviceLister previous = std::move(Lister());
    Lister() = std::move(lister);
    return previous;
}

bool PortMenu::IsOtherAction(const QAction* action) {
    return action && action->property(kOtherProperty).toBool();
}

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
        if (!ticked && IsMappedTo(mapping, device)) {
            action->setChecked(true);
            ticked = true;
        }
    }
    // The current mapping stays visible, ticked, even while its device is away.
    if (!ticked && !mapping.isEmpty()) {
        QAction* action = menu->addAction(MenuText(mapping + QStringLiteral("  (not present)")));
        action->setData(mapping);
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (devices.empty())
        menu->addAction(QStringLiteral("No serial devices found"))->setEnabled(false);
    menu->addSeparator();
    QAction* other = menu->addAction(kOtherText);
    other->setProperty(kOtherProperty, true);
    return menu;
}

void PortMenu::Popup(int n, const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = BuildMenu(n);
    QAction* chosen = menu->exec(globalPos);
    if (!chosen) return;
    // A device chosen after it vanished is still mapped: its stable path comes back with it,
    // and the tooltip tells it is away meanwhile.
    const QString path = IsOtherAction(chosen) ? AskForPath(n) : chosen->data().toString();
    Map(n, path);
}

bool PortMenu::Map(int n, const QString& path) {
    if (!devlink::PortMap::SetDeviceForNumber(n, path)) return false;
    RefreshTooltip(n);
    return true;
}

QString PortMenu::AskForPath(int n) const {
    QDialog dialog(owner_);
    dialog.setWindowTitle(PortName(n));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Device for %1:").arg(PortName(n)), &dialog);
    auto* row = new QHBoxLayout;
    auto* path = new QLineEdit(devlink::PortMap::DeviceForNumber(n), &dialog);
    path->setAccessibleName(QStringLiteral("Device path"));
    path->setMinimumWidth(path->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    label->setBuddy(path);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog);
    browse->setAutoDefault(false);
    row->addWidget(path);
    row->addWidget(browse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, path] {
        // Device nodes are system files, which the platform's own file dialogs leave out.
        QFileDialog picker(&dialog, QStringLiteral("Device"), kDeviceFolder);
        picker.setOption(QFileDialog::DontUseNativeDialog);
        picker.setFilter(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        picker.setFileMode(QFileDialog::AnyFile);
        if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
            path->setText(picker.selectedFiles().constFirst());
    });
    path->selectAll();
    if (dialog.exec() != QDialog::Accepted) return {};
    return path->text().trimmed();
}

void PortMenu::RefreshTooltip(int n) {
    if (n < 1 || n > 4 || !buttons_[n - 1]) return;
    buttons_[n - 1]->setToolTip(PortTooltip(n));
}

int PortMenu::PortOf(QObject* watched) const {
    for (int n = 1; n <= 4; ++n) {
        if (buttons_[n - 1] == watched) return n;
    }
    return 0;
}

bool PortMenu::eventFilter(QObject* watched, QEvent* event) {
    const int n = PortOf(watched);
    if (n == 0) return QObject::eventFilter(watched, event);
    switch (event->type()) {
#ifndef Q_OS_WIN
        case QEvent::ContextMenu:
            Popup(n, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
#endif
        case QEvent::ToolTip:
            // The device may have come, gone or changed owner since the last look.
            RefreshTooltip(n);
            return false;
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace app
