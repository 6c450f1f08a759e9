#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "image/RawImageFile.h"
#include "res/ResourceIds.h"
#include "tests/app/AppHarness.h"

using apptest::RunProgram;
using apptest::Text;

namespace {

QString StoredText(const QString& key) {
    return apptest::ReadStore().Value("SETTINGS", key).value_or(QString());
}
bool Stored(const QString& key) {
    return apptest::ReadStore().Value("SETTINGS", key).has_value();
}
void Store(const QString& key, const QString& value) {
    storage::IniFile ini = apptest::ReadStore();
    ini.SetValue("SETTINGS", key, value);
    apptest::WriteStoreText(ini.Text());
}

bool Checked(app::MainDialog& d, int id) {
    return d.IsDlgButtonChecked(id) != 0;
}

QLineEdit* Edit(app::MainDialog& d, int id) {
    return d.ItemAs<QLineEdit>(id);
}

void Click(app::MainDialog& d, int id) {
    QWidget* w = d.Item(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton);
}

// Replaces the text of a field the way a user does: select all, type.
void Type(app::MainDialog& d, int id, const QString& text) {
    QLineEdit* e = Edit(d, id);
    ASSERT_NE(e, nullptr) << id;
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        QTest::keyClicks(e, text);
}

class MainDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { apptest::ClearStore(); }
    QTemporaryDir dir;
    apptest::MessageBoxRecorder boxes;

    QString WriteFile(const QString& name, int size, uint8_t seed) {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i);
        f.write(bytes);
        return path;
    }
};

TEST_F(MainDialogTest, FirstStartWithAnEmptyProfile) {
    app::ProgrammerApp program;
    bool seen = false;
    RunProgram(program, [&](app::MainDialog& d) {
        seen = true;
        EXPECT_TRUE(Checked(d, res::IDC_COM1));
        for (int id : {res::IDC_COM2, res::IDC_COM3, res::IDC_COM4}) EXPECT_FALSE(Checked(d, id));
        EXPECT_EQ(Text(d, res::IDC_BAUD), "9600");
        EXPECT_EQ(Text(d, res::IDC_PATH), "");
        EXPECT_EQ(Text(d, res::IDC_DELAY), "0");
        EXPECT_EQ(Text(d, res::IDC_LEN), "Not Loaded ! ");
        EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), "-15 ");
        EXPECT_FALSE(Checked(d, res::IDC_WPO));
        EXPECT_EQ(d.focusWidget(), d.Item(res::IDC_FILE_OPEN));
        // Each port button says which device it stands for.
        EXPECT_TRUE(d.Item(res::IDC_COM1)->toolTip().startsWith("/dev/ttyUSB0\n"));
        EXPECT_TRUE(d.Item(res::IDC_COM4)->toolTip().startsWith("/dev/ttyS0\n"));
        Click(d, res::IDC_EXIT);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(StoredText("COMNR"), "1");
    EXPECT_EQ(StoredText("BAUDRATE"), "9600");
    EXPECT_TRUE(Stored("FILENAME"));
    EXPECT_EQ(StoredText("FILENAME"), "");
    EXPECT_EQ(StoredText("BLOCKDELAY"), "0");
    EXPECT_EQ(apptest::ReadStore().Value("PORTS", "COM3"), "/dev/ttyACM0");
}

TEST_F(MainDialogTest, ARestartRestoresWhatTheUserChose) {
    {
        app::ProgrammerApp program;
        RunProgram(program, [&](app::MainDialog& d) {
            Click(d, res::IDC_COM3);
            Type(d, res::IDC_BAUD, "57600");
            Type(d, res::IDC_DELAY, "20");
            Click(d, res::IDC_WPO);
            EXPECT_EQ(program.settings.wpo, 1);
            Click(d, res::IDC_EXIT);
        });
    }
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        EXPECT_TRUE(Checked(d, res::IDC_COM3));
        EXPECT_FALSE(Checked(d, res::IDC_COM1));
        EXPECT_EQ(Text(d, res::IDC_BAUD), "57600");
        EXPECT_EQ(Text(d, res::IDC_DELAY), "20");
        EXPECT_FALSE(Checked(d, res::IDC_WPO));  // never stored
        EXPECT_EQ(program.settings.portNumber, "3");
        EXPECT_EQ(program.settings.blockDelay, 20u);
        Click(d, res::IDC_EXIT);
    });
}

TEST_F(MainDialogTest, UnknownStoredPortShowsCom1ButKeepsItsText) {
    for (const char* stored : {"7", "0", "abc"}) {
        SCOPED_TRACE(stored);
        Store("COMNR", stored);
        app::ProgrammerApp program;
        RunProgram(program, [&](app::MainDialog& d) {
            EXPECT_TRUE(Checked(d, res::IDC_COM1));
            Click(d, res::IDC_EXIT);
        });
        EXPECT_EQ(StoredText("COMNR"), stored);
    }
}

TEST_F(MainDialogTest, DelayFieldReadsLikeADialogInteger) {
    struct Case {
        QString typed;
        uint32_t stored;
    };
    const Case cases[] = {{"1500", 999}, {"999", 999}, {"20", 20},   {"", 0},
                          {"-5", 0},     {"abc", 0},   {" 42x", 42}, {"99999999999", 999}};
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed.toStdString());
            Type(d, res::IDC_DELAY, c.typed);
            EXPECT_EQ(program.settings.blockDelay, c.stored);
            EXPECT_EQ(Text(d, res::IDC_DELAY), c.typed);  // the field keeps what was typed
        }
        Type(d, res::IDC_DELAY, "1500");
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(StoredText("BLOCKDELAY"), "999");
}

TEST_F(MainDialogTest, StoredDelayAboveTheLimitIsSavedAsTheLimit) {
    Store("BLOCKDELAY", "1500");
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        EXPECT_EQ(Text(d, res::IDC_DELAY), "1500");
        EXPECT_EQ(program.settings.blockDelay, 999u);
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(StoredText("BLOCKDELAY"), "999");
}

TEST_F(MainDialogTest, BaudTextIsTakenAsTypedUpTo63Characters) {
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Type(d, res::IDC_BAUD, "fast");
        EXPECT_EQ(program.settings.baudRate, "fast");
        Type(d, res::IDC_BAUD, QString(70, '1'));
        EXPECT_EQ(program.settings.baudRate, std::string(63, '1'));
        Type(d, res::IDC_BAUD, "115200");
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(StoredText("BAUDRATE"), "115200");
}

TEST_F(MainDialogTest, EscEnterAndPlainCloseLeaveTheDialogOpen) {
    app::ProgrammerApp program;
    bool stillOpen = false;
    RunProgram(program, [&](app::MainDialog& d) {
        for (int id : {res::IDC_BAUD, res::IDC_DELAY}) {
            QLineEdit* e = Edit(d, id);
            e->setFocus();
            QTest::keyClick(e, Qt::Key_Escape);
            QTest::keyClick(e, Qt::Key_Return);
            QTest::keyClick(e, Qt::Key_Enter);
        }
        QTest::keyClick(&d, Qt::Key_Escape);
        d.reject();
        d.accept();
        stillOpen = d.IsInModalRun() && d.isVisible();
        Click(d, res::IDC_EXIT);
    });
    EXPECT_TRUE(stillOpen);
}

TEST_F(MainDialogTest, CloseBoxSavesLikeExit) {
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_COM2);
        Type(d, res::IDC_BAUD, "4800");
        d.close();  // the window manager's close box
    });
    EXPECT_EQ(StoredText("COMNR"), "2");
    EXPECT_EQ(StoredText("BAUDRATE"), "4800");
}

TEST_F(MainDialogTest, FileOpenShowsTheLoadOutcome) {
    struct Case {
        int size;
        QString len, status;
        uint32_t validLength;
        bool bytesReplaced;
    };
    const Case cases[] = {
        {512, "512 ", "0 ", 512, true},
        {100, "100 ", "0 ", 100, true},
        {0, "0 ", "0 ", 0, false},
        {600, "Not Loaded ! ", "-31 ", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        apptest::ClearStore();
        QString path = WriteFile(QString("f%1.bin").arg(c.size), c.size, 0x40);
        apptest::FileDialogScript files({path});
        app::ProgrammerApp program;
        program.image.data.fill(0xEE);
        RunProgram(program, [&](app::MainDialog& d) {
            Click(d, res::IDC_FILE_OPEN);
            EXPECT_EQ(Text(d, res::IDC_LEN), c.len);
            EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), c.status);
            EXPECT_EQ(Text(d, res::IDC_PATH), path);
            Click(d, res::IDC_EXIT);
        });
        ASSERT_EQ(files.requests.size(), 1u);
        EXPECT_TRUE(files.requests[0].open);
        EXPECT_EQ(files.requests[0].nameFilters.value(0), "Bin Files (*.bin)");
        EXPECT_EQ(program.image.validLength, c.validLength);
        EXPECT_EQ(program.image.data[0], c.bytesReplaced ? 0x40 : 0xEE);
        EXPECT_EQ(program.image.data[511], c.size == 512 ? static_cast<uint8_t>(0x40 + 511) : 0xEE);
        EXPECT_EQ(StoredText("FILENAME"), path);  // kept even when the load failed
    }
}

// Cancel in File Open changes nothing: not the bytes (edits, data read from the device), not the
// status fields, not the path; whatever happened to the file on disk meanwhile.
TEST_F(MainDialogTest, FileOpenCancelChangesNothing) {
    enum class OnDisk { Unchanged, Rewritten, Removed, NoFileNamed };
    for (OnDisk onDisk :
         {OnDisk::Unchanged, OnDisk::Rewritten, OnDisk::Removed, OnDisk::NoFileNamed}) {
        SCOPED_TRACE(static_cast<int>(onDisk));
        apptest::ClearStore();
        QString path = WriteFile("current.bin", 512, 1);
        if (onDisk != OnDisk::NoFileNamed) Store("FILENAME", path);
        QString saved = dir.filePath("saved.bin");
        apptest::FileDialogScript files({QString(), saved});  // Cancel, then Save As
        app::ProgrammerApp program;
        RunProgram(program, [&](app::MainDialog& d) {
            const QString len = Text(d, res::IDC_LEN), status = Text(d, res::IDC_LOAD_STATUS);
            // As a device read leaves it: every byte new.
            for (uint32_t i = 0; i < 512; ++i)
                program.image.data[i] = static_cast<uint8_t>(0x80 ^ i);
            program.image.validLength = 512;
            if (onDisk == OnDisk::Rewritten) WriteFile("current.bin", 512, 0x33);
            if (onDisk == OnDisk::Removed) QFile::remove(path);
            Click(d, res::IDC_FILE_OPEN);
            EXPECT_EQ(Text(d, res::IDC_LEN), len);
            EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), status);
            EXPECT_EQ(Text(d, res::IDC_PATH), onDisk == OnDisk::NoFileNamed ? "" : path);
            Click(d, res::IDC_SAVE_AS);
            Click(d, res::IDC_EXIT);
        });
        ASSERT_EQ(files.requests.size(), 2u);
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.size(), 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(static_cast<uint8_t>(bytes[i]), (0x80 ^ i) & 0xFF) << i;
    }
}

TEST_F(MainDialogTest, SaveAsWritesValidLengthBytesAndLeavesTheStatusAlone) {
    QString loaded = WriteFile("part.bin", 100, 7);
    Store("FILENAME", loaded);
    QString target = dir.filePath("copy");
    apptest::FileDialogScript files({target});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_SAVE_AS);
        EXPECT_EQ(Text(d, res::IDC_PATH), loaded);
        EXPECT_EQ(Text(d, res::IDC_LEN), "100 ");
        Click(d, res::IDC_EXIT);
    });
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_FALSE(files.requests[0].open);
    // Asks before replacing a file, and only takes names in folders that exist.
    EXPECT_TRUE(files.requests[0].flags & platform::OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(files.requests[0].flags & platform::OFN_PATHMUSTEXIST);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 100);
    EXPECT_EQ(static_cast<uint8_t>(bytes[99]), 7 + 99);
    EXPECT_FALSE(QFile::exists(target + ".bin"));
    EXPECT_EQ(program.settings.imagePath, loaded.toStdString());
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainDialogTest, FailedSaveSaysWhichFileAndWhy) {
    QString target = dir.filePath("missing-folder/out.bin");
    apptest::FileDialogScript files({target});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_SAVE_AS);
        Click(d, res::IDC_EXIT);
    });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(target));
    EXPECT_FALSE(QFile::exists(target));
}

// Save As and File Open take Intel HEX and S-records by their names; a broken record file says
// which line is wrong, as the load status number alone cannot.
TEST_F(MainDialogTest, RecordFilesSaveAndOpenAndABrokenOneSaysWhere) {
    const QString records = dir.filePath("image.s19");
    const QString broken = dir.filePath("broken.hex");
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(":0100000001FF\n");
    b.close();
    apptest::FileDialogScript files({records, records, broken});
    app::ProgrammerApp program;
    for (size_t i = 0; i < program.image.data.size(); ++i) program.image.data[i] = uint8_t(i);
    program.image.validLength = 512;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_SAVE_AS);
        program.image.data.fill(0);
        Click(d, res::IDC_FILE_OPEN);
        EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), "0 ");
        EXPECT_EQ(program.image.data[0x1FF], 0xFF);
        Click(d, res::IDC_FILE_OPEN);
        EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), "-32 ");
        Click(d, res::IDC_EXIT);
    });
    EXPECT_TRUE(QFile(records).open(QIODevice::ReadOnly));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't open " + broken + ": line 1: bad checksum");
    EXPECT_EQ(program.image.data[0x1FF], 0xFF);  // the broken file changed nothing
}

#ifndef _WIN32
TEST_F(MainDialogTest, SaveAsOntoAFifoIsRefusedWithTheFailedSaveMessage) {
    QString target = dir.filePath("pipe.bin");
    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    apptest::FileDialogScript files({target});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_SAVE_AS);
        Click(d, res::IDC_EXIT);
    });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't save " + target + ": Not a regular file");
    EXPECT_EQ(boxes.boxes[0].caption, "Save As");
    EXPECT_FALSE(QFileInfo(target).isFile());
}
#endif

TEST_F(MainDialogTest, HexEditorShowsAndEditsTheImageInPlace) {
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        hexedit::CHexEditBase& hex = d.HexEdit();
        std::vector<uint8_t> out(512);
        EXPECT_EQ(hex.CopyDataOut(out.data(), 512), 512u);
        program.image.data[10] = 0xAB;
        hex.CopyDataOut(out.data(), 512);
        EXPECT_EQ(out[10], 0xAB);  // the control holds the image itself, not a copy
        Click(d, res::IDC_EXIT);
    });
}

}  // namespace

namespace {

TEST_F(MainDialogTest, SystemMenuCloseEndsAndSaves) {
    std::vector<uint32_t> offered;
    platform::Dialog::SetSystemMenuHandler(
        [&](QWidget*, const std::vector<platform::SystemMenuEntry>& entries, const QPoint&) {
            for (const auto& e : entries) offered.push_back(e.id);
            return platform::SC_CLOSE;
        });
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_COM4);
        QTest::keyClick(&d, Qt::Key_Space, Qt::AltModifier);
    });
    platform::Dialog::SetSystemMenuHandler({});
    EXPECT_NE(std::find(offered.begin(), offered.end(), platform::SC_CLOSE), offered.end());
    EXPECT_EQ(StoredText("COMNR"), "4");
}

}  // namespace

namespace {

// Counts the paints of a widget that cover all of it.
struct FullPaints : QObject {
    QWidget* widget;
    int count = 0;
    explicit FullPaints(QWidget* w) : widget(w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(e)->rect().contains(widget->rect()))
            ++count;
        return false;
    }
};

}  // namespace

// The hex view shows the image as EE Read (whatever its outcome) and File Open left it: both
// redraw the whole view, since the bytes changed behind the editor's back.
TEST_F(MainDialogTest, TheHexViewRepaintsAfterEeReadAndFileOpen) {
    storage::IniFile ini = apptest::ReadStore();
    ini.SetValue("PORTS", "COM1", dir.filePath("no-such-port"));  // the read fails at once
    apptest::WriteStoreText(ini.Text());
    QString path = WriteFile("image.bin", 512, 0x21);
    apptest::FileDialogScript files({path});
    app::ProgrammerApp program;
    int afterRead = -1, afterOpen = -1, idle = -1;
    RunProgram(program, [&](app::MainDialog& d) {
        auto* view = d.ItemAs<QAbstractScrollArea>(res::IDC_HEXEDIT);
        ASSERT_NE(view, nullptr);
        FullPaints paints(view->viewport());
        // Lets every paint already asked for happen: returns once none came for 150 ms.
        auto drain = [&] {
            for (int quiet = 0, last = -1, i = 0; quiet < 3 && i < 100; ++i) {
                quiet = paints.count == last ? quiet + 1 : 0;
                last = paints.count;
                QTest::qWait(50);
            }
        };
        auto repaintsAfter = [&](int button) {
            drain();
            paints.count = 0;
            Click(d, button);
            (void)QTest::qWaitFor([&] { return paints.count > 0; }, 2000);
            return paints.count;
        };
        // A control: something that must not redraw the view, measured the same way.
        drain();
        paints.count = 0;
        Click(d, res::IDC_WPO);
        drain();
        idle = paints.count;
        afterRead = repaintsAfter(res::IDC_EE_READ);
        afterOpen = repaintsAfter(res::IDC_FILE_OPEN);
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(idle, 0);
    EXPECT_GE(afterRead, 1);
    EXPECT_GE(afterOpen, 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't open COM");
    EXPECT_EQ(program.image.data[0], 0x21);
}

// Nothing on the command line acts, not even Qt's own options: a platform named there that
// does not exist would end the program at once.
TEST(ProgramTest, IgnoresEveryCommandLineArgument) {
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    program.setProcessEnvironment(env);
    program.start(ZELKOR_PROGRAM, {"-platform", "no-such-platform", "-reverse", "-style",
                                   "no-such-style", "-stylesheet", "/no/such.qss", "--anything"});
    ASSERT_TRUE(program.waitForStarted(5000));
    // Still up with its main window after a while: it did not stop on the options.
    EXPECT_FALSE(program.waitForFinished(1500)) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(5000);
}

namespace {

// Counts the key presses of the given keys that reach a widget.
class KeyCounter : public QObject {
  public:
    explicit KeyCounter(std::vector<int> keys) : keys_(std::move(keys)) {}
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress &&
            std::find(keys_.begin(), keys_.end(), static_cast<QKeyEvent*>(e)->key()) != keys_.end())
            ++count;
        return false;
    }

  private:
    std::vector<int> keys_;
};

TEST_F(MainDialogTest, KeyboardUserTabsThroughTheHexEditorAndEditsTheImage) {
    const QString saved = dir.filePath("typed.bin");
    apptest::FileDialogScript files({saved});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        QWidget* hex = d.Item(res::IDC_HEXEDIT);
        ASSERT_NE(hex, nullptr);
        QApplication::setActiveWindow(&d);
        QTRY_VERIFY(d.isActiveWindow());
        // From File Open along the template's order: Save As, EE Read, WPO, EE Write, EXIT, hex.
        ASSERT_EQ(d.focusWidget(), d.Item(res::IDC_FILE_OPEN));
        for (int i = 0; i < 6; ++i) QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(d.focusWidget(), hex);

        // Digits overwrite the image itself; Enter and Esc stay with the editor.
        KeyCounter reachedDialog({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape});
        d.installEventFilter(&reachedDialog);
        QTest::keyClicks(hex, "A5c3");
        QTest::keyClick(hex, Qt::Key_Return);
        QTest::keyClick(hex, Qt::Key_Enter);
        QTest::keyClick(hex, Qt::Key_Escape);
        d.removeEventFilter(&reachedDialog);
        EXPECT_EQ(reachedDialog.count, 0);
        EXPECT_EQ(program.image.data[0], 0xA5);
        EXPECT_EQ(program.image.data[1], 0xC3);
        EXPECT_TRUE(d.IsInModalRun());
        EXPECT_EQ(d.focusWidget(), hex);

        // Tab and Shift+Tab leave it to its neighbours in the tab order.
        QTest::keyClick(hex, Qt::Key_Tab);
        EXPECT_EQ(d.focusWidget(), d.Item(res::IDC_PATH));
        QTest::keyClick(d.focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(d.focusWidget(), hex);
        QTest::keyClick(hex, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(d.focusWidget(), d.Item(res::IDC_EXIT));

        program.image.validLength = 512;
        Click(d, res::IDC_SAVE_AS);
        Click(d, res::IDC_EXIT);
    });
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 512);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xA5);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xC3);
}

}  // namespace
