/*
 * Picks the active modal widget first, then the active window.
 */
#include "platform/FrontWindow.h"

#include <QApplication>

namespace platform {

QWidget* FrontWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

}  // namespace platform
