#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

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
