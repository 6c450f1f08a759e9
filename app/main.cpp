#include <QApplication>

#include "app/ProgrammerApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    app::ProgrammerApp programmer;
    programmer.InitInstance();
    return 0;
}
