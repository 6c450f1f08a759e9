#include "platform/FileDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"
#include "platform/NameOnlyIconProvider.h"

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace platform;

TEST(FileDialog, Win32FiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Bin Files (*.bin)|*.bin|All Files (*.*)|*.*||",
         {QStringLiteral("Bin Files (*.bin)"), QStringLiteral("All Files (*)")}},
        {"Images|*.bin;*.hex||", {QStringLiteral("Images (*.bin *.hex)")}},
        {"", {}},
        {"||", {}},
        {"Lonely", {}},                                // a description without patterns is dropped
        {"Empty||", {}},                               // an empty pattern ends the list
        {"X|;|Y|*.y||", {QStringLiteral("Y (*.y)")}},  // no usable pattern: entry dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialog::ConvertFilter(QString::fromLatin1(c.filter)), c.expected) << c.filter;
}

TEST(FileDialog, TheHandlerSeesTheRequestAndCancelGivesAnEmptyPath) {
    FileDialogRequest seen;
    QString answer = QStringLiteral("/tmp/image.bin");
    FileDialog::SetHandler([&](const FileDialogRequest& r) {
        seen = r;
        return answer;
    });
    const uint32_t openFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    FileDialog open(true, QString(), QString(), openFlags,
                    QStringLiteral("Bin Files (*.bin)|*.bin|All Files (*.*)|*.*||"));
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), answer);
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.flags, openFlags);
    EXPECT_TRUE(seen.defaultExtension.isEmpty());
    ASSERT_EQ(seen.nameFilters.size(), 2);
    EXPECT_EQ(seen.nameFilters.first(), QStringLiteral("Bin Files (*.bin)"));

    answer.clear();
    FileDialog save(false, QString(), QString(), OFN_OVERWRITEPROMPT, QString());
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_TRUE(save.GetPathName().isEmpty());
    EXPECT_FALSE(seen.open);
    FileDialog::SetHandler(nullptr);
}

namespace {

const QString kBinFilter = QStringLiteral("Bin Files (*.bin)|*.bin|All Files (*.*)|*.*||");
constexpr uint32_t kSaveFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

// Runs the real dialog: `actions` act on it once it is up; anything still modal after the time
// limit is closed, so that a fault fails the test instead of hanging it.
int RunRealDialog(FileDialog& dialog, std::function<void(QFileDialog&)> actions) {
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        while (QWidget* w = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "still open: " << w->metaObject()->className();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
            QApplication::processEvents();
        }
    });
    safety.start(8000);
    QTimer::singleShot(0, [actions] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        actions(*d);
    });
    return dialog.DoModal();
}

// Types a name into the dialog's name field and presses Enter, as a user does.
void TypeNameAndEnter(QFileDialog& d, const QString& name) {
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

struct RecordedBoxes {
    std::vector<QString> texts;
    MessageBoxHandler previous;
    RecordedBoxes() {
        previous =
            SetMessageBoxHandler([this](QWidget*, const QString& text, const QString&, uint32_t) {
                texts.push_back(text);
                return IDOK;
            });
    }
    ~RecordedBoxes() { SetMessageBoxHandler(previous); }
};

}  // namespace

// A name typed in a folder that does not exist keeps the user in the dialog with a message; a
// name in a folder that exists then goes through.
TEST(FileDialog, SaveKeepsTheUserInTheDialogWhileTheFolderIsMissing) {
    QTemporaryDir dir;
    RecordedBoxes boxes;
    bool stayed = false;
    FileDialog save(false, QString(), QString(), kSaveFlags, kBinFilter);
    const QString missing = dir.filePath("missing/out.bin");
    int result = RunRealDialog(save, [&](QFileDialog& d) {
        TypeNameAndEnter(d, missing);
        stayed = d.isVisible();
        TypeNameAndEnter(d, dir.filePath("out.bin"));
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].contains(dir.filePath("missing"))) << boxes.texts[0].toStdString();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(save.GetPathName(), dir.filePath("out.bin"));
}

// Save As asks before replacing a file; "No" keeps the user in the dialog. Without the flag the
// name goes through at once.
TEST(FileDialog, SaveAsksBeforeReplacingAFile) {
    for (bool prompt : {true, false}) {
        SCOPED_TRACE(prompt);
        QTemporaryDir dir;
        const QString existing = dir.filePath("old.bin");
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        QString question;
        bool stayed = false;
        const uint32_t flags = prompt ? kSaveFlags : kSaveFlags & ~OFN_OVERWRITEPROMPT;
        FileDialog save(false, QString(), QString(), flags, kBinFilter);
        int result = RunRealDialog(save, [&](QFileDialog& d) {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                question = box->text();
                box->button(QMessageBox::No)->click();
            });
            TypeNameAndEnter(d, existing);
            stayed = d.isVisible();
            if (stayed) d.reject();
        });
        if (prompt) {
            EXPECT_TRUE(question.contains("old.bin")) << question.toStdString();
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, IDCANCEL);
        } else {
            EXPECT_TRUE(question.isEmpty());
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(save.GetPathName(), existing);
        }
    }
}

#ifdef __linux__

namespace {

// Names of the files in a folder that anybody opened since the watch began.
class OpenWatch {
  public:
    explicit OpenWatch(const QString& folder) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Works() const { return fd_ >= 0; }
    QStringList Opened() {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len > 0 && !(e->mask & IN_ISDIR)) opened_ << QString::fromLocal8Bit(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        }
        return opened_;
    }

  private:
    int fd_ = -1;
    QStringList opened_;
};

}  // namespace

// Browsing types files by name alone: neither the icon provider nor the dialog's folder view
// opens a file, so a file whose read would block (a FIFO, a kernel log) can never freeze it.
TEST(FileDialog, BrowsingNeverOpensAFile) {
    QTemporaryDir dir;
    QFile blob(dir.filePath("blob"));  // no extension: only its contents could tell its type
    ASSERT_TRUE(blob.open(QIODevice::WriteOnly));
    blob.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    blob.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    OpenWatch watch(dir.path());
    ASSERT_TRUE(watch.Works());

    NameOnlyIconProvider provider;
    for (const QString name : {"blob", "pipe"}) {
        const QFileInfo info(dir.filePath(name));
        EXPECT_FALSE(provider.type(info).isEmpty());
        provider.icon(info);
    }
    EXPECT_FALSE(provider.type(QFileInfo(dir.filePath("blob"))).contains("PDF"));
    EXPECT_EQ(watch.Opened(), QStringList());

    QString blobType;
    FileDialog open(true, QString(), dir.filePath("blob"), OFN_FILEMUSTEXIST, kBinFilter);
    RunRealDialog(open, [&](QFileDialog& d) {
        d.selectNameFilter(d.nameFilters().last());  // all files
        auto* model = d.findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QModelIndex blobIndex, pipeIndex;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                blobIndex = model->index(dir.filePath("blob"));
                pipeIndex = model->index(dir.filePath("pipe"));
                for (const QModelIndex& i : {blobIndex, pipeIndex})
                    model->data(i, Qt::DecorationRole);  // asks for icons as the view does
                return blobIndex.isValid() && pipeIndex.isValid() &&
                       !model->type(blobIndex).isEmpty() && !model->type(pipeIndex).isEmpty();
            },
            5000));
        // Let the folder's background reader finish whatever it was asked for.
        QTest::qWait(300);
        blobType = model->type(blobIndex);
        d.reject();
    });
    EXPECT_FALSE(blobType.contains("PDF")) << blobType.toStdString();
    EXPECT_EQ(watch.Opened(), QStringList());
}

#endif
