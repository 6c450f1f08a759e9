// zelkor-hexview: shows any file's bytes read-only in the hex editor view.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "hexview/HexViewWindow.h"
#include "platform/DisplayCheck.h"
#include "res/DialogTemplates.h"

namespace {

constexpr int kExitFailure = 1;

int Fail(const QString& message) {
    std::fprintf(stderr, "zelkor-hexview: %s\n", qPrintable(message));
    return kExitFailure;
}

void NameTheProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("zelkor-hexview"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELKOR_VERSION));
}

void Describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Shows the bytes of a file as address, hex and character columns. "
                       "The file is only read, never written."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to show."),
                                 QStringLiteral("[FILE]"));
}

// Answers --help and --version (and exits) from a plain core application, before any window
// system is touched, so that they work without a display. Everything else, Qt's own options
// among them, is left to the full parse once the window system is up.
void AnswerHelpAndVersion(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    NameTheProgram();
    QCommandLineParser parser;
    Describe(parser);
    (void)parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
}

}  // namespace

int main(int argc, char** argv) {
    AnswerHelpAndVersion(argc, argv);
    // Without a display the platform plugin would abort with a long message; say it in one line.
    if (const std::string missing = platform::MissingDisplay(); !missing.empty())
        return Fail(QString::fromStdString(missing));

    QApplication app(argc, argv);
    NameTheProgram();
    QApplication::setApplicationDisplayName(QString::fromLatin1(hexview::HexViewWindow::kTitle));
    QApplication::setDesktopFileName(QStringLiteral("org.zelkor.HexViewer"));
    QApplication::setWindowIcon(res::AppIcon());

    QCommandLineParser parser;
    Describe(parser);
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return Fail(QStringLiteral("give at most one FILE (see --help)"));

    hexview::HexViewWindow window;
    if (!window.IsReady()) return Fail(QStringLiteral("the hex editor view could not be created"));
    if (!files.isEmpty()) {
        QString error;
        if (!window.OpenFile(files.first(), &error)) return Fail(error);
    }
    window.show();
    return QApplication::exec();
}
