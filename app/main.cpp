#include <QApplication>

#include "app/ProgrammerApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Lets the desktop match the window to the installed entry (its icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zelkor.Programmer"));
    app::ProgrammerApp programmer;
    programmer.InitInstance();
    return 0;
}
