#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>

#ifdef __linux__
#include <pty.h>
#include <unistd.h>
#endif
#endif

#include "image/RawImageFile.h"
#include "link/WorkerFlags.h"
#include "platform/Font.h"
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

// Bytes typed or pasted into the editor beyond the valid length are saved too; a save with no
// such edit keeps the loaded length exactly.
TEST_F(MainDialogTest, SaveAsKeepsEveryByteTheUserEdited) {
    enum class Edit { Type, Paste };
    const struct {
        const char* name;
        int fileSize;  // loaded at start; 0 = nothing loaded or read
        Edit edit;
        uint32_t at;        // caret (or paste start) for the edit
        const char* typed;  // digits typed, or the hex of the pasted bytes
        bool reloadAfter;   // File Open of the same file after the edit
        int savedSize;
    } cases[] = {
        {"first start, typed at 0", 0, Edit::Type, 0, "deadbeef", false, 4},
        {"short file, typed beyond its end", 100, Edit::Type, 200, "5a", false, 201},
        {"short file, half a byte typed beyond", 100, Edit::Type, 150, "7", false, 151},
        {"short file, pasted across its end", 100, Edit::Paste, 98, "11223344", false, 102},
        {"short file, typed inside it", 100, Edit::Type, 10, "ee", false, 100},
        {"short file, reloaded after the edit", 100, Edit::Type, 300, "99", true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::ClearStore();
        const QString loaded = WriteFile("part.bin", c.fileSize, 7);
        if (c.fileSize > 0) Store("FILENAME", loaded);
        const QString target = dir.filePath("saved.bin");
        QFile::remove(target);
        std::vector<QString> answers;
        if (c.reloadAfter) answers.push_back(loaded);
        answers.push_back(target);
        apptest::FileDialogScript files(answers);
        app::ProgrammerApp program;
        RunProgram(program, [&](app::MainDialog& d) {
            QWidget* hex = d.Item(res::IDC_HEXEDIT);
            ASSERT_NE(hex, nullptr);
            QApplication::setActiveWindow(&d);
            hex->setFocus();
            if (c.edit == Edit::Type) {
                d.HexEdit().PlaceCaret(c.at, true);
                QTest::keyClicks(hex, c.typed);
            } else {
                const QByteArray bytes = QByteArray::fromHex(c.typed);
                QByteArray block(4, 0);
                block[0] = static_cast<char>(bytes.size());
                auto* mime = new QMimeData;
                mime->setData("application/x-qt-windows-mime;value=\"BinaryData\"", block + bytes);
                QGuiApplication::clipboard()->setMimeData(mime);
                d.HexEdit().PlaceCaret(c.at, true);
                d.HexEdit().OnEditPaste();
            }
            if (c.reloadAfter) Click(d, res::IDC_FILE_OPEN);
            Click(d, res::IDC_SAVE_AS);
            Click(d, res::IDC_EXIT);
        });
        // The only boxes are the questions before a reload or EXIT drops unsaved changes.
        for (const auto& b : boxes.boxes) EXPECT_EQ(b.caption, "Unsaved changes");
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        EXPECT_EQ(saved.size(), c.savedSize);
        if (saved.size() != c.savedSize) continue;
        // Every saved byte is the image's own, so the edits are in the file as typed.
        for (int i = 0; i < saved.size(); ++i) {
            ASSERT_EQ(static_cast<uint8_t>(saved[i]), program.image.data[i]) << i;
        }
        if (c.edit == Edit::Type && !c.reloadAfter && std::strlen(c.typed) % 2 == 0) {
            EXPECT_EQ(saved.mid(c.at, std::strlen(c.typed) / 2).toHex(), QByteArray(c.typed));
        }
    }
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
        EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), "-17 ");
        Click(d, res::IDC_EXIT);
    });
    EXPECT_TRUE(QFile(records).open(QIODevice::ReadOnly));
    // The first box asks before the reload drops the bytes changed behind the editor's back.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "Unsaved changes");
    EXPECT_EQ(boxes.boxes[1].caption, "File Open");
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(broken)) << boxes.boxes[1].text.toStdString();
    EXPECT_TRUE(boxes.boxes[1].text.contains("line 1: bad checksum"));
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
    EXPECT_EQ(boxes.boxes[0].text,
              "Can't open COM\n" + dir.filePath("no-such-port") + ": no such device.");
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

#ifdef __linux__
// An adapter that never answers: after the transfer dialog has closed, the main window says
// which port, which device and which step got no answer.
TEST_F(MainDialogTest, AnAdapterThatDoesNotAnswerIsReportedAfterTheTransfer) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString pty = QString::fromLocal8Bit(name);
    storage::IniFile ini = apptest::ReadStore();
    ini.SetValue("PORTS", "COM1", pty);
    apptest::WriteStoreText(ini.Text());
    app::ProgrammerApp program;
    RunProgram(
        program,
        [&](app::MainDialog& d) {
            Click(d, res::IDC_EE_READ);  // returns when the transfer dialog has closed
            Click(d, res::IDC_EXIT);
        },
        20000);
    close(slave);
    close(master);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "No answer from the adapter on COM1 (" + pty + "): no ready byte after reset");
    EXPECT_EQ(boxes.boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes.boxes[0].flags, static_cast<uint32_t>(platform::MB_ICONSTOP));
}
#endif

#ifdef __linux__
// A quit signal during a transfer: the transfer is cancelled (silently), then every dialog
// ends and the settings are written as after EXIT.
TEST_F(MainDialogTest, AQuitDuringATransferCancelsItAndWritesTheSettings) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    storage::IniFile ini = apptest::ReadStore();
    ini.SetValue("PORTS", "COM1", QString::fromLocal8Bit(name));
    apptest::WriteStoreText(ini.Text());
    bool transferReturned = false;
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Type(d, res::IDC_BAUD, "4800");
        // While the transfer dialog waits for the adapter, as a signal would.
        QTimer::singleShot(300, [] { app::QuitAsOnExit(); });
        Click(d, res::IDC_EE_READ);
        transferReturned = true;
    });
    close(slave);
    close(master);
    EXPECT_TRUE(transferReturned);
    EXPECT_TRUE(boxes.boxes.empty());  // a cancel says nothing
    EXPECT_EQ(StoredText("BAUDRATE"), "4800");
    EXPECT_EQ(devlink::TheWorkerFlags().workerRunning.load(), 0u);
    // The quit leaves the thread's event loops refusing to run until an application loop
    // has run once more; later tests need them.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}
#endif

// The editor's font has the dialog's size, whatever size the desktop gives fixed-pitch text.
TEST_F(MainDialogTest, TheHexEditorWritesAtTheDialogFontSize) {
    app::ProgrammerApp program;
    int editorPoints = -1, dialogPoints = -2;
    bool rowsScrollSideways = true;
    RunProgram(program, [&](app::MainDialog& d) {
        editorPoints = d.HexEdit().OnGetFont()->ToQFont().pointSize();
        dialogPoints = d.font().pointSize();
        // All 16 bytes of a row and their characters fit: no horizontal scroll bar.
        auto* editor = qobject_cast<QAbstractScrollArea*>(d.Item(res::IDC_HEXEDIT));
        if (editor) rowsScrollSideways = editor->horizontalScrollBar()->isVisible();
        // The picture tells which desktop theme it was taken under (run under X with
        // XDG_CURRENT_DESKTOP=GNOME by the x11 tests).
        const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
        QDir().mkpath(ZELKOR_ARTIFACTS);
        d.grab().save(QStringLiteral(ZELKOR_ARTIFACTS "/main-window-font-%1.png")
                          .arg(desktop.isEmpty() ? QStringLiteral("plain") : desktop));
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(dialogPoints, 8);
    EXPECT_EQ(editorPoints, dialogPoints);
    EXPECT_FALSE(rowsScrollSideways);
}

// Both file dialogs start in the current image's folder; with no image, in the folder last used.
TEST_F(MainDialogTest, FileDialogsStartInTheImageFolderOrTheLastOneUsed) {
    QDir(dir.path()).mkdir("images");
    QDir(dir.path()).mkdir("saved");
    const QString image = WriteFile("images/start.bin", 512, 1);
    const QString saved = dir.filePath("saved/copy.bin");
    Store("FILENAME", image);
    apptest::FileDialogScript files({saved, QString()});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_SAVE_AS);
        // A folder that is not there.
        program.settings.imagePath = dir.filePath("gone/none.bin").toStdString();
        Click(d, res::IDC_FILE_OPEN);
        Click(d, res::IDC_EXIT);
    });
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[0].folder, dir.filePath("images"));
    EXPECT_EQ(files.requests[1].folder, dir.filePath("saved"));
}

namespace {

// The program as a user starts it, with its own settings folder and the given display.
struct ProgramRun {
    QTemporaryDir config;
    QProcess process;
    explicit ProgramRun(const QStringList& args, const QString& platform = "offscreen",
                        const QString& display = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.remove("DISPLAY");
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        process.setProcessEnvironment(env);
        process.start(ZELKOR_PROGRAM, args);
    }
};

}  // namespace

// --help and --version answer without a window system; with none, one line and exit 1.
TEST(ProgramTest, HelpVersionAndAMissingDisplayAnswerWithoutTheWindowSystem) {
    struct Case {
        const char* name;
        QStringList args;
        QString platform, display;
        int exitCode;
        QString out, err;  // the start of each
    };
    const Case cases[] = {
        {"--help, no display", {"--help"}, "", "", 0, "Usage: zelkor", ""},
        {"-h", {"-h"}, "", "", 0, "Usage: zelkor", ""},
        {"--version, no display", {"--version"}, "", "", 0, "zelkor 1.", ""},
        {"no display", {}, "", "", 1, "", "zelkor: no display here"},
        {"xcb without a display", {}, "xcb", "", 1, "", "zelkor: no display here"},
        {"a display nobody serves", {}, "xcb", ":77", 1, "", "zelkor: no X server answers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run(c.args, c.platform, c.display);
        ASSERT_TRUE(run.process.waitForFinished(10000));
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);  // no abort
        EXPECT_EQ(run.process.exitCode(), c.exitCode);
        const QString out = QString::fromLocal8Bit(run.process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(run.process.readAllStandardError());
        // An expected empty start means nothing at all on that stream.
        EXPECT_TRUE(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out)) << out.toStdString();
        EXPECT_TRUE(c.err.isEmpty() ? err.isEmpty() : err.startsWith(c.err)) << err.toStdString();
        if (c.exitCode != 0) {
            EXPECT_EQ(err.count(QLatin1Char(0x0a)), 1) << err.toStdString();
        }
    }
}

// Ended by SIGTERM or SIGHUP, the program writes its settings as on EXIT and exits normally.
TEST(ProgramTest, TermAndHangUpWriteTheSettingsAsExitDoes) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ProgramRun run({});
        ASSERT_TRUE(run.process.waitForStarted(5000));
        const QString store = run.config.filePath("ZELKORLINK");
        // Up and running: the main dialog is open (nothing is written before the end).
        EXPECT_FALSE(run.process.waitForFinished(1500));
        EXPECT_FALSE(QFileInfo::exists(store));
        ::kill(static_cast<pid_t>(run.process.processId()), signal);
        ASSERT_TRUE(run.process.waitForFinished(10000));
        EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process.exitCode(), 0);
        QDirIterator files(run.config.path(), QDir::Files, QDirIterator::Subdirectories);
        QStringList written;
        while (files.hasNext()) written << QDir(run.config.path()).relativeFilePath(files.next());
        // The program's own settings file, and nothing else.
        ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
        QFile settings(run.config.filePath(written.first()));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        EXPECT_TRUE(text.contains("COMNR=1")) << text.toStdString();
        EXPECT_TRUE(text.contains("BAUDRATE=9600")) << text.toStdString();
    }
}

// A real file dialog starts in the folder asked for and leaves no settings file of Qt's own
// beside the program's.
TEST_F(MainDialogTest, TheFileDialogWritesNothingBesideTheSettingsFile) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString qtOwn = config + "/QtProject.conf";
    QFile::remove(qtOwn);
    WriteFile("here.bin", 512, 1);
    platform::FileDialog dialog(true, QString(), QString(), platform::OFN_FILEMUSTEXIST,
                                "Bin Files (*.bin)|*.bin||");
    dialog.StartIn(dir.filePath("here.bin"));
    QString shownFolder;
    QTimer::singleShot(100, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        shownFolder = chooser->directory().absolutePath();
        chooser->reject();
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(shownFolder, QDir(dir.path()).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(qtOwn));
}

// Under a dark palette the link and the frame around the port buttons take the palette's
// colours (black and pure blue would vanish on near-black). The picture shows the window so.
TEST_F(MainDialogTest, UnderADarkPaletteTheLinkAndThePortFrameStayReadable) {
    const QPalette before = QApplication::palette();
    QPalette dark;
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(40, 40, 40));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(225, 225, 225));
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    QApplication::setPalette(dark);
    QColor frame, link;
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        for (QFrame* f : d.findChildren<QFrame*>()) {
            if (QLatin1String(f->metaObject()->className()) == "QFrame" &&
                f->frameShape() == QFrame::Box)
                frame = f->palette().color(QPalette::WindowText);
        }
        QLabel* label = d.ItemAs<QLabel>(res::IDC_WEBLINK_MAIN);
        QImage picture = d.grab().toImage();  // paints the link, which takes its colour
        link = label->palette().color(QPalette::WindowText);
        QDir().mkpath(ZELKOR_ARTIFACTS);
        picture = d.grab().toImage();
        picture.save(QStringLiteral(ZELKOR_ARTIFACTS) + "/main-window-dark.png");
        Click(d, res::IDC_EXIT);
    });
    QApplication::setPalette(before);
    EXPECT_EQ(frame, dark.color(QPalette::Text));
    EXPECT_EQ(link, dark.color(QPalette::Link));
}
