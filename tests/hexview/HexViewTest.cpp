// The file viewer: what it shows of a file, what it refuses, big files, and the program's own
// command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstring>
#include <vector>

#include "hexedit/CHexEditBaseView.h"
#include "hexview/FileBuffer.h"
#include "hexview/HexViewWindow.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/QtWindow.h"
#include "tests/support/RecordingSurface.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace hexview::test {
namespace {

using platform::RecordingSurface;

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

std::vector<uint8_t> SampleBytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    const char* text = "ZELKOR hex viewer - a dump shown read-only.";
    std::memcpy(v.data(), text, std::min(n, std::strlen(text)));
    return v;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::vector<uint8_t>& b) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<qint64>(b.size()));
    return path;
}

std::vector<uint8_t> ReadFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray a = f.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
}

// The texts the control draws now, as a recording surface sees them.
std::unique_ptr<RecordingSurface> PaintControl(HexViewWindow& w) {
    auto dc = std::make_unique<RecordingSurface>();
    w.View()->GetHexEditCtrl().OnPaint(*dc);
    return dc;
}

// Captures message boxes and answers file dialogs for one test.
struct Handlers {
    Handlers() {
        platform::SetMessageBoxHandler(
            [this](QWidget*, const QString& text, const QString& caption, uint32_t flags) {
                boxes.push_back({text, caption, flags});
                return 1;
            });
        platform::FileDialog::SetHandler([this](const platform::FileDialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    ~Handlers() {
        platform::SetMessageBoxHandler({});
        platform::FileDialog::SetHandler({});
    }
    struct Box {
        QString text, caption;
        uint32_t flags;
    };
    std::vector<Box> boxes;
    std::vector<platform::FileDialogRequest> requests;
    QString answer;
};

TEST(HexView, ShowsTheFileItWasGiven) {
    QTemporaryDir dir;
    const std::vector<uint8_t> bytes = SampleBytes(600);
    const QString path = WriteFile(dir, "dump.bin", bytes);
    HexViewWindow w;
    ASSERT_TRUE(w.IsReady());
    EXPECT_EQ(w.windowTitle(), "ZELKOR Hex Viewer");
    QString error;
    ASSERT_TRUE(w.OpenFile(path, &error)) << error.toStdString();
    EXPECT_TRUE(w.windowTitle().startsWith("dump.bin"));
    EXPECT_TRUE(w.StatusText().contains("600 bytes")) << w.StatusText().toStdString();
    EXPECT_TRUE(w.StatusText().contains("read-only"));

    // The central widget is the view, whose control holds exactly the file's bytes.
    EXPECT_EQ(w.centralWidget(), w.View());
    const hexedit::CHexEditBase& control = w.View()->GetHexEditCtrl();
    ASSERT_EQ(control.GetDataLength(), 600u);
    EXPECT_EQ(std::vector<uint8_t>(control.GetData(), control.GetData() + 600), bytes);

    w.resize(760, 420);
    w.show();
    QApplication::setActiveWindow(&w);
    Settle();
    // The keys go to the control, which shows its caret on the first byte.
    auto* window = dynamic_cast<platform::QtWindow*>(w.View()->GetHexEditCtrl().GetWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), window);
    EXPECT_TRUE(window->CaretVisible());
    // Offsets count from 0 with as many digits as the file needs; bytes show as hex and text.
    auto dc = PaintControl(w);
    EXPECT_EQ(dc->FindText("0000:").size(), 1u);
    EXPECT_EQ(dc->FindText("0010:").size(), 1u);
    EXPECT_EQ(dc->FindText("5A 45 4C 4B 4F 52 20 68 65 78 20 76 69 65 77 65").size(), 1u);
    EXPECT_EQ(dc->FindText("ZELKOR hex viewe").size(), 1u);
    EXPECT_TRUE(dc->FindText("1E00:").empty());
}

TEST(HexView, RendersAPictureOfTheViewer) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "eeprom-dump.bin", SampleBytes(512));
    HexViewWindow w;
    ASSERT_TRUE(w.OpenFile(path, nullptr));
    w.resize(700, 460);
    w.show();
    QApplication::setActiveWindow(&w);
    w.View()->GetHexEditCtrl().SetSelectionRange(0, 5, false, true);
    Settle();
    const QImage image = w.grab().toImage();
    QDir().mkpath(ZELKOR_ARTIFACTS);
    ASSERT_TRUE(image.save(QString(ZELKOR_ARTIFACTS) + "/hexview.png"));
    // The control fills the central area: its grey columns show below the menu bar.
    const QRect central = w.centralWidget()->geometry();
    EXPECT_EQ(image.pixelColor(central.left() + 20, central.top() + 40), QColor(208, 208, 208));
}

TEST(HexView, RefusesWhatIsNotAFileAndKeepsWhatItShows) {
    QTemporaryDir dir;
    const QString good = WriteFile(dir, "good.bin", SampleBytes(64));
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dangling));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.path(), "it is a directory"},
        {dir.filePath("missing.bin"), "there is no such file"},
        {dangling, "there is no such file"},
        {fifo, "it is not a regular file"},  // opening it would wait for a writer
        {"", "there is no such file"},
    };
    Handlers h;
    HexViewWindow w;
    ASSERT_TRUE(w.OpenFile(good, nullptr));
    const QString title = w.windowTitle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_FALSE(w.OpenFile(c.path, &error));
        EXPECT_EQ(error, QString("Can't open \"%1\": %2.").arg(c.path, c.reason));

        // Through File > Open the same text comes in a message box.
        h.answer = c.path.isEmpty() ? QString() : c.path;
        h.boxes.clear();
        w.OpenAction()->trigger();
        if (!c.path.isEmpty()) {
            ASSERT_EQ(h.boxes.size(), 1u);
            EXPECT_EQ(h.boxes[0].text, error);
            EXPECT_EQ(h.boxes[0].caption, "ZELKOR Hex Viewer");
            EXPECT_EQ(h.boxes[0].flags, platform::MB_ICONEXCLAMATION);
        } else {
            EXPECT_TRUE(h.boxes.empty());  // Cancel in the dialog changes nothing
        }
        // What was shown stays shown.
        EXPECT_EQ(w.windowTitle(), title);
        EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 64u);
        EXPECT_EQ(w.View()->GetHexEditCtrl().GetData(), w.File()->Data());
    }
}

TEST(HexView, UnreadableFileIsRefusedWithTheSystemsReason) {
    // A file that opens but fails to read: its first page is not mapped in any process.
    if (QFile::exists("/proc/self/mem")) {
        QString error;
        EXPECT_EQ(FileBuffer::Open("/proc/self/mem", &error), nullptr);
        EXPECT_TRUE(error.startsWith("Can't open \"/proc/self/mem\": ")) << error.toStdString();
        EXPECT_TRUE(error.endsWith(".")) << error.toStdString();
    }
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "secret.bin", SampleBytes(16));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0), 0);
    QString error;
    EXPECT_EQ(FileBuffer::Open(path, &error), nullptr);
    EXPECT_TRUE(error.startsWith(QString("Can't open \"%1\": ").arg(path)));
    EXPECT_TRUE(error.contains("ermission")) << error.toStdString();
}

TEST(HexView, FileOpenAndQuitFromTheMenu) {
    QTemporaryDir dir;
    const QString first = WriteFile(dir, "first.bin", SampleBytes(40));
    const QString second = WriteFile(dir, "second.bin", SampleBytes(3000));
    Handlers h;
    HexViewWindow w;
    ASSERT_TRUE(w.OpenFile(first, nullptr));
    w.show();
    Settle();
    h.answer = second;
    w.OpenAction()->trigger();
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_TRUE(h.requests[0].open);
    EXPECT_EQ(h.requests[0].nameFilters.value(0), "All Files (*)");
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_TRUE(w.windowTitle().startsWith("second.bin"));
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 3000u);
    // 3000 bytes still need only 4 address digits; the first file's bytes are gone for good.
    auto dc = PaintControl(w);
    EXPECT_EQ(dc->FindText("0000:").size(), 1u);

    EXPECT_EQ(w.QuitAction()->shortcut(), QKeySequence(QKeySequence::Quit));
    w.QuitAction()->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST(HexView, ReadAndMappedFilesGiveTheSameBytesAndNeverWriteBack) {
    QTemporaryDir dir;
    const std::vector<uint8_t> bytes = SampleBytes(70000);
    const QString path = WriteFile(dir, "big.bin", bytes);
    for (int64_t readLimit : {FileBuffer::kReadLimit, int64_t{4096}}) {
        SCOPED_TRACE(readLimit);
        QString error;
        std::unique_ptr<FileBuffer> file = FileBuffer::Open(path, &error, readLimit);
        ASSERT_NE(file, nullptr) << error.toStdString();
        EXPECT_EQ(file->IsMapped(), readLimit < 70000);
        ASSERT_EQ(file->Length(), 70000u);
        EXPECT_EQ(file->FileSize(), 70000);
        EXPECT_EQ(std::vector<uint8_t>(file->Data(), file->Data() + 70000), bytes);
        // Whatever happens to the bytes in memory stays there.
        file->Data()[0] ^= 0xFF;
        file->Data()[69999] ^= 0xFF;
        file.reset();
        EXPECT_EQ(ReadFile(path), bytes);
    }
}

TEST(HexView, FilesWithoutBytesOrWithoutASize) {
    QTemporaryDir dir;
    const QString empty = WriteFile(dir, "empty.bin", {});
    HexViewWindow w;
    ASSERT_TRUE(w.OpenFile(empty, nullptr));
    EXPECT_TRUE(w.windowTitle().startsWith("empty.bin"));
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 0u);
    EXPECT_TRUE(w.StatusText().contains("0 bytes"));
    EXPECT_TRUE(PaintControl(w)->Find(RecordingSurface::Op::DrawText).empty());

    // Files that report no size but have contents are read to their end.
    if (!QFile::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
    QString error;
    std::unique_ptr<FileBuffer> proc = FileBuffer::Open("/proc/self/status", &error);
    ASSERT_NE(proc, nullptr) << error.toStdString();
    ASSERT_GT(proc->Length(), 0u);
    EXPECT_EQ(std::memcmp(proc->Data(), "Name:", 5), 0);
}

// A sparse file bigger than the control's 32-bit indices reach: the first 4 GiB - 1 bytes are
// mapped (only the pages on screen are ever read) and the status line says so.
TEST(HexView, FileBeyondFourGibShowsItsFirstBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.img");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("HUGE", 4);
        if (!f.resize((int64_t{1} << 32) + 100)) GTEST_SKIP() << "no room for a sparse file";
        ASSERT_TRUE(f.seek(FileBuffer::kMaxShown - 1));
        f.write("\x7E", 1);
    }
    HexViewWindow w;
    QString error;
    ASSERT_TRUE(w.OpenFile(path, &error)) << error.toStdString();
    EXPECT_TRUE(w.File()->IsMapped());
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 0xFFFFFFFFu);
    EXPECT_TRUE(w.StatusText().contains("the first 4,294,967,295 shown") ||
                w.StatusText().contains("the first 4294967295 shown"))
        << w.StatusText().toStdString();
    w.resize(700, 400);
    w.show();
    Settle();
    hexedit::CHexEditBase& control = w.View()->GetHexEditCtrl();
    auto dc = PaintControl(w);
    EXPECT_EQ(dc->FindText("00000000:").size(), 1u);
    EXPECT_EQ(dc->FindText("HUGE............").size(), 1u);
    // The last row: 15 bytes, the last of them the byte written before the end.
    control.SetTopRow(0xFFFFFFFF, true);
    dc = PaintControl(w);
    EXPECT_EQ(dc->FindText("FFFFFFF0:").size(), 1u);
    EXPECT_EQ(dc->FindText("00 00 00 00 00 00 00 00 00 00 00 00 00 00 7E").size(), 1u);
}

// A file bigger than the read limit, so the viewer maps it: sparse, "HEAD" at its start and
// "TAIL" in the last 4 KiB.
QString WriteSparseMappedFile(const QTemporaryDir& dir, int64_t size) {
    const QString path = dir.filePath("mapped.img");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("HEAD", 4);
    EXPECT_TRUE(f.resize(size));
    EXPECT_TRUE(f.seek(size - 4096));
    f.write("TAIL", 4);
    return path;
}

// Reads a mapping whose file is cut short under it; 0 when every step holds, else the step.
int ReadCutOffMapping() {
    QTemporaryDir dir;
    const std::vector<uint8_t> bytes = SampleBytes(70000);
    const QString path = WriteFile(dir, "cut.bin", bytes);
    std::unique_ptr<FileBuffer> file = FileBuffer::Open(path, nullptr, 4096);
    if (!file || !file->IsMapped() || file->ChangedOnDisk()) return 2;
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::stat(name.constData(), &before) != 0) return 9;
    if (::truncate(name.constData(), 4096) != 0) return 3;
    // Pages past the new end: zeros; the pages still in the file: its bytes.
    const volatile uint8_t* data = file->Data();
    if (data[8192] != 0 || data[69999] != 0) return 4;
    if (data[4095] != bytes[4095]) return 5;
    if (!file->ChangedOnDisk()) return 6;
    // Grown back to its old size with its old time, the file looks as before from
    // outside; the zeros read meanwhile still count as a change.
    if (::truncate(name.constData(), 70000) != 0) return 3;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0) return 9;
    if (!file->ChangedOnDisk()) return 8;
    // Taken as seen, the same change is not reported again.
    file->AcceptCurrentFile();
    return file->ChangedOnDisk() ? 7 : 0;
}

TEST(HexView, MappedPagesCutOffByATruncationReadAsZerosAndTheChangeIsSeen) {
    // In a child process, so that a fault fails this test instead of ending the whole run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(ReadCutOffMapping()), testing::ExitedWithCode(0), "");
}

TEST(HexView, AFileTruncatedWhileShownIsShownAsItIsNow) {
    QTemporaryDir dir;
    const int64_t size = FileBuffer::kReadLimit + 64 * 1024;
    const QString path = WriteSparseMappedFile(dir, size);
    HexViewWindow w;
    QString error;
    ASSERT_TRUE(w.OpenFile(path, &error)) << error.toStdString();
    ASSERT_TRUE(w.File()->IsMapped());
    w.resize(700, 400);
    w.show();
    // Active already, so only the check on the timer can notice what follows.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    Settle();
    hexedit::CHexEditBase& control = w.View()->GetHexEditCtrl();
    control.SetTopRow(static_cast<uint32_t>((size - 4096) / 16), true);
    EXPECT_EQ(PaintControl(w)->FindText("TAIL............").size(), 1u);

    // Counts the paints of the control's window from here on.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    auto* window = dynamic_cast<platform::QtWindow*>(control.GetWindow());
    ASSERT_NE(window, nullptr);
    Settle();  // the scroll's own repaint is done
    window->viewport()->installEventFilter(&counter);

    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 4096), 0);
    // Painting what was on screen before anyone noticed: zeros, not a crash.
    EXPECT_TRUE(PaintControl(w)->FindText("TAIL............").empty());

    // Noticed soon after: the file as it is now, scrolled as near as it reaches.
    // (QTRY_* would end the test silently on a timeout; gtest must see it.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.GetDataLength() == 4096u; }, 5000));
    // And the screen shows it, though the scroll position may not have changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
    window->viewport()->removeEventFilter(&counter);
    EXPECT_TRUE(w.StatusText().contains("the file changed on disk and is shown as it is now"))
        << w.StatusText().toStdString();
    EXPECT_TRUE(w.StatusText().contains("4,096 bytes") || w.StatusText().contains("4096 bytes"));
    auto dc = PaintControl(w);
    EXPECT_EQ(dc->FindText("0FF0:").size(), 1u);
    control.SetTopRow(0, true);
    EXPECT_EQ(PaintControl(w)->FindText("HEAD............").size(), 1u);
}

TEST(HexView, AReadFileRewrittenOrRemovedWhileShown) {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "small.bin", SampleBytes(600));
    HexViewWindow w;
    ASSERT_TRUE(w.OpenFile(path, nullptr));
    w.CheckFile();
    EXPECT_FALSE(w.StatusText().contains("changed")) << w.StatusText().toStdString();

    // Rewritten by another program: the new bytes are shown.
    WriteFile(dir, "small.bin", std::vector<uint8_t>(40, 0xAB));
    w.CheckFile();
    ASSERT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 40u);
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetData()[39], 0xAB);
    EXPECT_TRUE(w.StatusText().contains("changed on disk and is shown as it is now"));

    // Noticed at once when the window becomes active again.
    WriteFile(dir, "small.bin", std::vector<uint8_t>(30, 0xCD));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 30u);

    // Removed: what was shown stays, and the status line says why it can't be read again.
    ASSERT_TRUE(QFile::remove(path));
    w.CheckFile();
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 30u);
    EXPECT_TRUE(
        w.StatusText().contains("the file changed on disk and can't be read again: "
                                "Can't open"))
        << w.StatusText().toStdString();
    // The opening of another file starts with a clean status line.
    ASSERT_TRUE(w.OpenFile(WriteFile(dir, "other.bin", SampleBytes(8)), nullptr));
    EXPECT_FALSE(w.StatusText().contains("changed"));
}

// Runs the program itself with arguments; returns its exit code and what it wrote to stderr.
std::pair<int, QString> RunViewer(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(HEXVIEW_EXE, args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

// --help and --version answer without a display; with none, one line and exit 1, no abort.
TEST(HexView, HelpAndVersionNeedNoDisplay) {
    struct Case {
        QStringList args;
        int exitCode;
        QString out, err;  // what each stream starts with; empty: nothing at all
    } cases[] = {
        {{"--help"}, 0, "Usage: ", ""},
        {{"--version"}, 0, "zelkor-hexview 1.", ""},
        {{}, 1, "", "zelkor-hexview: no display here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        p.setProcessEnvironment(env);
        p.start(HEXVIEW_EXE, c.args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out)) << out.toStdString();
        EXPECT_TRUE(c.err.isEmpty() ? err.isEmpty() : err.startsWith(c.err)) << err.toStdString();
        EXPECT_LE(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    }
}

TEST(HexView, TheProgramRefusesABadFileOnItsCommandLine) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.bin");
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{dir.path()}, QString("Can't open \"%1\": it is a directory.").arg(dir.path())},
        {{missing}, QString("Can't open \"%1\": there is no such file.").arg(missing)},
        {{missing, missing}, "give at most one FILE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto [code, err] = RunViewer(c.args);
        EXPECT_EQ(code, 1);
        // One line names the program and says what is wrong (Qt may add notes of its own).
        EXPECT_TRUE(err.contains(
            QRegularExpression("(^|\n)zelkor-hexview: " + QRegularExpression::escape(c.message))))
            << err.toStdString();
    }
    const auto [code, err] = RunViewer({"--help"});
    EXPECT_EQ(code, 0);
}

// A file dropped on the viewer is shown there; one that cannot be shown is said in a box and
// the shown file stays.
TEST(HexView, ADroppedFileIsShown) {
    QTemporaryDir dir;
    const QString first = WriteFile(dir, "first.bin", SampleBytes(40));
    const QString dropped = WriteFile(dir, "dropped.bin", SampleBytes(700));
    Handlers h;
    HexViewWindow w;
    ASSERT_TRUE(w.OpenFile(first, nullptr));
    auto drop = [&](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
        QCoreApplication::processEvents();
    };
    drop(dropped);
    EXPECT_TRUE(w.windowTitle().startsWith("dropped.bin"));
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 700u);
    EXPECT_TRUE(h.boxes.empty());
    drop(dir.filePath("missing.bin"));
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_TRUE(h.boxes[0].text.contains("missing.bin"));
    EXPECT_EQ(w.View()->GetHexEditCtrl().GetDataLength(), 700u);
}

}  // namespace
}  // namespace hexview::test
