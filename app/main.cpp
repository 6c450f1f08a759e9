#include <QApplication>

#include "app/ProgrammerApp.h"

int main(int argc, char** argv) {
    // The program takes no arguments, and Qt's own (-platform, -style, -reverse, ...) must not
    // act either: Qt sees the program's name only. QT_QPA_PLATFORM still picks the platform.
    char name[] = "zelkor";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : name, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    // Lets the desktop match the window to the installed entry (its icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zelkor.Programmer"));
    app::ProgrammerApp programmer;
    programmer.InitInstance();
    return 0;
}
