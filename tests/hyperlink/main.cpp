#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    // The desktop's own open always fails offscreen, and the fallback finds no web browser in
    // these empty folders: no test ever starts a real program unless it sets one up itself.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir xdg;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qputenv(name, QDir(xdg.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Nor the desktop's opener: only the programs a test puts in place can be found.
    qputenv("PATH", QDir(xdg.path()).filePath(QStringLiteral("bin")).toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
