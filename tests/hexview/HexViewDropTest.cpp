// The empty viewer says how to show a file, and a file dropped on it is shown as by File > Open.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <vector>

#include "hexedit/CHexEditBaseView.h"
#include "hexview/HexViewWindow.h"
#include "platform/MessageBox.h"

namespace hexview::test {
namespace {

// Writes n bytes of 'Z' to a new file in dir and returns its path. The QFile is closed on return,
// so the bytes are on disk before the path is used.
QString WriteBytes(const QTemporaryDir& dir, const QString& name, int n) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(n, 'Z'));
    return path;
}

// What a drop of these URLs does: whether the window takes the drag, and whether the drop is
// accepted.
struct DropResult {
    bool enterAccepted;
    bool dropAccepted;
};

// Sends a drag-enter and then a drop, both carrying urls, to the window's centre. The drop is sent
// even if the enter was refused, so a test also sees what a refused drop does.
DropResult Drop(HexViewWindow& w, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(w.width() / 2, w.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts ignored, so isAccepted afterwards reflects only what the window decided.
    enter.ignore();
    QCoreApplication::sendEvent(&w, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(&w, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

// For its lifetime, every message box is recorded in texts instead of shown, and answered with 1.
// The destructor installs an empty handler.
struct BoxRecorder {
    BoxRecorder() {
        platform::SetMessageBoxHandler(
            [this](QWidget*, const QString& text, const QString&, uint32_t) {
                texts.push_back(text);
                return 1;
            });
    }
    ~BoxRecorder() { platform::SetMessageBoxHandler({}); }
    std::vector<QString> texts;
};

TEST(HexViewEmptyWindow, ShowsTheHintUntilAFileIsShown) {
    QTemporaryDir dir;
    HexViewWindow w;
    w.show();
    ASSERT_NE(w.EmptyHint(), nullptr);
    EXPECT_EQ(w.EmptyHint()->text(), "File > Open or drop a file here");
    EXPECT_TRUE(w.EmptyHint()->isVisible());
    // It lies over the view, not beside it.
    EXPECT_TRUE(w.View()->rect().contains(w.EmptyHint()->geometry().center()));

    // Showing a file hides the hint.
    ASSERT_TRUE(w.OpenFile(WriteBytes(dir, "a.bin", 16), nullptr));
    EXPECT_FALSE(w.EmptyHint()->isVisible());
}

TEST(HexViewDrop, OneLocalFileIsOpenedAnythingElseIsRefused) {
    QTemporaryDir dir;
    const QString file = WriteBytes(dir, "dropped.bin", 40);
    const QString other = WriteBytes(dir, "other.bin", 8);
    const struct {
        const char* what;
        QList<QUrl> urls;
        bool accepted;
    } cases[] = {
        {"one local file", {QUrl::fromLocalFile(file)}, true},
        {"two files", {QUrl::fromLocalFile(file), QUrl::fromLocalFile(other)}, false},
        {"a web address", {QUrl("https://www.zelkor.example/dump.bin")}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder and a new window for each case, so no case sees what an earlier drop did.
        BoxRecorder boxes;
        HexViewWindow w;
        w.show();
        EXPECT_TRUE(w.acceptDrops());  // else the desktop never offers the drop
        const DropResult r = Drop(w, c.urls);
        EXPECT_EQ(r.enterAccepted, c.accepted);
        EXPECT_EQ(r.dropAccepted, c.accepted);
        // None of these drops shows a box, whether taken or refused.
        EXPECT_TRUE(boxes.texts.empty());
        if (c.accepted) {
            ASSERT_NE(w.File(), nullptr);
            EXPECT_EQ(w.File()->Path(), file);
            EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 40u);
            EXPECT_FALSE(w.EmptyHint()->isVisible());
        } else {
            EXPECT_EQ(w.File(), nullptr);
            EXPECT_TRUE(w.EmptyHint()->isVisible());
        }
    }
}

TEST(HexViewDrop, AFolderDroppedIsReportedAndWhatWasShownStays) {
    QTemporaryDir dir;
    const QString file = WriteBytes(dir, "shown.bin", 24);
    BoxRecorder boxes;
    HexViewWindow w;
    w.show();
    ASSERT_TRUE(w.OpenFile(file, nullptr));
    // A single local URL that names a folder is taken as a drop, but opening it fails with a box.
    Drop(w, {QUrl::fromLocalFile(dir.path())});
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], QString("Can't open \"%1\": it is a directory.").arg(dir.path()));
    // The failed open leaves the earlier file shown.
    EXPECT_EQ(w.File()->Path(), file);
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 24u);
}

}  // namespace
}  // namespace hexview::test
