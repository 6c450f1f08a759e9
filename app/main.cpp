#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/ProgrammerApp.h"
#include "platform/DisplayCheck.h"
#include "platform/FileDialog.h"
#include "platform/QuitSignals.h"
#include "res/StringTable.h"

namespace {

constexpr int kExitFailure = 1;

const char* const kUsage =
    "Usage: zelkor [--help | --version]\n"
    "\n"
    "Reads and writes the 512-byte data EEPROM of a microcontroller through a programming\n"
    "adapter on a serial port (EE Read, EE Write), with a hex editor on the image and raw\n"
    ".bin image files. The window takes no other arguments; its settings are written when\n"
    "it ends.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -v, --version  show the version and exit\n"
    "\n"
    "See also zelkor-cli(1) for transfers without a window, and zelkor-hexview(1).\n";

bool Is(const char* arg, const char* shortName, const char* longName) {
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

// --help and --version are answered before the window system is touched, so they work
// without a display. Returns -1 when the program should go on.
int AnswerInformationOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (Is(argv[i], "-h", "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (Is(argv[i], "-v", "--version")) {
            std::printf("zelkor %s\n", qPrintable(res::ProductVersion()));
            return 0;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = AnswerInformationOptions(argc, argv); answered >= 0) return answered;
    // Without a display the platform plugin would abort with a long message; say it in one line.
    if (const std::string missing = platform::MissingDisplay(); !missing.empty()) {
        std::fprintf(stderr, "zelkor: %s; zelkor-cli works without one.\n", missing.c_str());
        return kExitFailure;
    }

    // Any other argument is ignored, and Qt's own (-platform, -style, -reverse, ...) must not
    // act either: Qt sees the program's name only. QT_QPA_PLATFORM still picks the platform.
    char name[] = "zelkor";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : name, nullptr};
    int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    // Lets the desktop match the window to the installed entry (its icon and name).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zelkor.Programmer"));
    platform::KeepToolkitSettingsOut();
    app::ProgrammerApp programmer;
    // A session logging out (SIGHUP) or a plain kill (SIGTERM) ends the program as EXIT does,
    // settings written.
    platform::CallOnSignals({SIGTERM, SIGHUP}, [] { app::QuitAsOnExit(); });
    programmer.InitInstance();
    return 0;
}
