// zelkor-hexview: shows any file's bytes read-only in the hex editor view.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "hexview/HexViewWindow.h"
#include "res/DialogTemplates.h"

namespace {

constexpr int kExitFailure = 1;

int Fail(const QString& message) {
    std::fprintf(stderr, "zelkor-hexview: %s\n", qPrintable(message));
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelkor-hexview"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(hexview::HexViewWindow::kTitle));
    QApplication::setApplicationVersion(QStringLiteral(ZELKOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.zelkor.HexViewer"));
    QApplication::setWindowIcon(res::AppIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the bytes of a file as address, hex and character columns. "
                       "The file is only read, never written."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file to show."),
                                 QStringLiteral("[FILE]"));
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
