#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/PortDeviceState.h"
#include "link/SerialDeviceList.h"

class QAction;
class QMenu;
class QWidget;

namespace app {

using devlink::PresentSerialDevices;
using devlink::SerialDeviceChoice;
using devlink::StableLinkFor;

// Lists the serial devices present now. Tests replace it with a fixed list.
using SerialDeviceLister = std::function<std::vector<SerialDeviceChoice>()>;

// Tooltip of port button n (1 to 4): the mapped device and whether this user can use it now.
QString PortTooltip(int n);

// The line under "Can't open COM": the device port n leads to and why it did not open, from
// SerialPort::Open's result (-3 the device did not open, -2 the line settings were rejected,
// -1 the device refused them) and what the device's path shows now, e.g.
// "/dev/ttyUSB0: held by another program".
QString PortOpenFailureLine(int n, const QString& baudText, int32_t openResult);
// The same for a device whose state was already looked at.
QString PortOpenFailureLine(int n, const QString& device, const devlink::PortDeviceState& state,
                            const QString& baudText, int32_t openResult);

// What the port menu adds to a mapping that matches no listed device: "(not present)" only when
// nothing is at its path (the tooltip's own check), "(no access)" when this user may not open
// it, nothing for a device that is there but not listed (a pseudo-terminal).
QString MappingMarker(const devlink::PortDeviceState& state);

// Port mapping from the window: a right click on a port button (or the context-menu key while
// it has the focus) opens a menu of the serial devices present, with the current mapping
// ticked and "Other device..." for any path. Choosing maps that port name in the settings
// store; the button's click itself still only selects the port. Also keeps each button's
// tooltip telling the state of its device.
class PortMenu : public QObject {
    Q_OBJECT

  public:
    // buttons[0] stands for COM1, ... buttons[3] for COM4; null entries are skipped.
    PortMenu(QWidget* owner, const std::array<QWidget*, 4>& buttons);
    ~PortMenu() override;

    // The menu for port n as it would pop up now. Each device action carries the path it maps
    // to as its data; OtherAction() marks the entry that asks for a path.
    std::unique_ptr<QMenu> BuildMenu(int n) const;
    static bool IsOtherAction(const QAction* action);

    // Pops the menu for port n up at a screen position and applies the choice.
    void Popup(int n, const QPoint& globalPos);
    // Maps port n to path and updates its tooltip; false (nothing changed) for an empty path.
    bool Map(int n, const QString& path);
    // Asks for any device path for port n (typed, or picked from /dev); empty after Cancel.
    QString AskForPath(int n) const;
    void RefreshTooltip(int n);

    // Replaces the device list source (tests); an empty lister restores the real one. Returns
    // the previous lister.
    static SerialDeviceLister SetDeviceLister(SerialDeviceLister lister);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int PortOf(QObject* watched) const;

    QWidget* owner_;
    std::array<QWidget*, 4> buttons_;
};

}  // namespace app
