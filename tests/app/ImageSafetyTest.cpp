// The main window keeps edits safe and shows them: the title's modified marker, the question
// before anything replaces a changed image, the changed-byte marks and their reference, image
// files in every format the window offers, dropped files, and the verify menu of "EE Read".
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <functional>

#include "image/WindowImageFile.h"
#include "res/ResourceIds.h"
#include "tests/app/AppHarness.h"

using apptest::RunProgram;
using apptest::Text;

namespace {

void Click(app::MainDialog& d, int id) {
    QTest::mouseClick(d.Item(id), Qt::LeftButton);
}

// Types hex digits into the editor at a byte, as a user does.
void TypeAt(app::MainDialog& d, uint32_t index, const char* digits) {
    QWidget* hex = d.Item(res::IDC_HEXEDIT);
    hex->setFocus();
    d.HexEdit().PlaceCaret(index, true);
    QTest::keyClicks(hex, digits);
}

void Drop(app::MainDialog& d, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &drop);
    QCoreApplication::processEvents();  // the question and the load follow the drop
}

QString ShownTitle(app::MainDialog& d) {
    return d.windowHandle() ? d.windowHandle()->title() : QString();
}

class ImageSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override { FreshStore(); }
    void FreshStore() {
        apptest::ClearStore();
        // COM1 leads nowhere: a read or write fails at once with "Can't open COM".
        storage::IniFile ini = apptest::ReadStore();
        ini.SetValue("PORTS", "COM1", dir.filePath("no-such-port"));
        apptest::WriteStoreText(ini.Text());
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString WriteRamp(const QString& name, int size, uint8_t seed) {
        QByteArray bytes(size, 0);
        for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i);
        return WriteFile(name, bytes);
    }
    int Questions() const {
        int n = 0;
        for (const auto& b : boxes.boxes) n += b.caption == app::kDiscardCaption;
        return n;
    }
    QTemporaryDir dir;
    apptest::MessageBoxRecorder boxes;
};

TEST_F(ImageSafetyTest, TheTitleShowsUnsavedChangesTheDesktopsWay) {
    apptest::FileDialogScript files({dir.filePath("saved.bin")});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        EXPECT_FALSE(d.isWindowModified());
        EXPECT_EQ(ShownTitle(d), "ZELKOR");
        TypeAt(d, 0, "5");
        EXPECT_TRUE(d.isWindowModified());
        EXPECT_EQ(ShownTitle(d), "ZELKOR *");
        // Typing the old value back leaves nothing to lose.
        TypeAt(d, 0, "00");
        EXPECT_FALSE(d.isWindowModified());
        TypeAt(d, 3, "7F");
        program.image.validLength = 512;
        Click(d, res::IDC_SAVE_AS);
        EXPECT_FALSE(d.isWindowModified());
        EXPECT_EQ(ShownTitle(d), "ZELKOR");
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(Questions(), 0);
}

// Every path that replaces the image, or ends the program, asks first while there are unsaved
// changes: No (the default, also Esc) changes nothing, Yes goes on.
TEST_F(ImageSafetyTest, EveryPathThatReplacesTheImageAsksFirst) {
    struct Path {
        const char* name;
        std::function<void(app::MainDialog&, const QString& file)> act;
        bool ends;  // the program ends after Yes
    };
    const Path paths[] = {
        {"EXIT", [](app::MainDialog& d, const QString&) { Click(d, res::IDC_EXIT); }, true},
        {"close box", [](app::MainDialog& d, const QString&) { d.close(); }, true},
        {"Alt+F4",
         [](app::MainDialog& d, const QString&) {
             QTest::keyClick(&d, Qt::Key_F4, Qt::AltModifier);
         },
         true},
        {"File Open", [](app::MainDialog& d, const QString&) { Click(d, res::IDC_FILE_OPEN); },
         false},
        {"drop", [](app::MainDialog& d, const QString& file) { Drop(d, file); }, false},
        {"EE Read", [](app::MainDialog& d, const QString&) { Click(d, res::IDC_EE_READ); }, false},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        FreshStore();
        boxes.boxes.clear();
        const QString file = WriteRamp("other.bin", 512, 0x30);
        apptest::FileDialogScript files({file, file});
        app::ProgrammerApp program;
        bool endedAfterNo = true, endedAfterYes = false;
        RunProgram(program, [&](app::MainDialog& d) {
            TypeAt(d, 2, "AB");
            boxes.yesNoAnswer = platform::IDNO;
            p.act(d, file);
            // Yes from here on, so that a failed check cannot keep the window open.
            boxes.yesNoAnswer = platform::IDYES;
            ASSERT_EQ(Questions(), 1);
            const auto& q = boxes.boxes.front();
            EXPECT_EQ(q.text, app::kDiscardText);
            EXPECT_EQ(q.flags & platform::MB_TYPEMASK, platform::MB_YESNO);
            EXPECT_TRUE(q.flags & platform::MB_DEFBUTTON2);  // No is the default
            endedAfterNo = d.IsEndRequested();
            EXPECT_EQ(program.image.data[2], 0xAB);
            EXPECT_EQ(Text(d, res::IDC_PATH), "");
            EXPECT_TRUE(d.isWindowModified());

            p.act(d, file);
            EXPECT_EQ(Questions(), 2);
            endedAfterYes = d.IsEndRequested();
            if (!endedAfterYes) {
                if (std::string(p.name) == "EE Read") {
                    // The read failed: the image and its changes are as they were.
                    EXPECT_EQ(program.image.data[2], 0xAB);
                    EXPECT_TRUE(d.isWindowModified());
                } else {
                    EXPECT_EQ(program.image.data[2], 0x32);
                    EXPECT_EQ(Text(d, res::IDC_PATH), file);
                    EXPECT_FALSE(d.isWindowModified());
                }
                Click(d, res::IDC_EXIT);
            }
        });
        EXPECT_FALSE(endedAfterNo);
        EXPECT_EQ(endedAfterYes, p.ends);
    }
}

// Nothing to lose, nothing asked: the same paths go ahead at once.
TEST_F(ImageSafetyTest, AnUnchangedImageIsReplacedWithoutAQuestion) {
    const QString file = WriteRamp("other.bin", 512, 0x30);
    apptest::FileDialogScript files({file});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_FILE_OPEN);
        EXPECT_EQ(program.image.data[0], 0x30);
        Drop(d, WriteRamp("dropped.bin", 4, 0x70));
        EXPECT_EQ(program.image.data[0], 0x70);
        EXPECT_EQ(program.image.data[4], 0x34);
        EXPECT_EQ(Text(d, res::IDC_LEN), "4 ");
        Click(d, res::IDC_EE_READ);
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(Questions(), 0);
}

// The marks compare with the image as last loaded, saved, read or written: a failed save or
// write and a cancelled file dialog keep them (and the title's marker).
TEST_F(ImageSafetyTest, MarksFollowTheReferenceAndSurviveFailedSavesAndWrites) {
    const QString file = WriteRamp("image.bin", 512, 0x10);
    const QString saved = dir.filePath("saved.bin");
    apptest::FileDialogScript files({file, dir.filePath("no-folder/x.bin"), QString(), saved});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        hexedit::CHexEditBase& hex = d.HexEdit();
        Click(d, res::IDC_FILE_OPEN);
        EXPECT_FALSE(hex.IsMarked(5));
        TypeAt(d, 5, "EE");
        EXPECT_TRUE(hex.IsMarked(5));
        EXPECT_FALSE(hex.IsMarked(4));
        EXPECT_FALSE(hex.IsMarked(6));

        Click(d, res::IDC_SAVE_AS);   // into a folder that does not exist
        Click(d, res::IDC_EE_WRITE);  // the port does not open
        Click(d, res::IDC_SAVE_AS);   // Cancel
        EXPECT_TRUE(hex.IsMarked(5));
        EXPECT_TRUE(d.isWindowModified());

        Click(d, res::IDC_SAVE_AS);
        EXPECT_FALSE(hex.IsMarked(5));
        EXPECT_FALSE(d.isWindowModified());
        EXPECT_EQ(hex.GetMarkColor(), platform::RGB(176, 0, 0));
        d.grab().save(QStringLiteral(ZELKOR_ARTIFACTS "/marks-after-save.png"));
        Click(d, res::IDC_EXIT);
    });
    QStringList texts;
    for (const auto& b : boxes.boxes) texts << b.text;
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith("Can't save "));
    EXPECT_TRUE(texts[1].startsWith("Can't open COM\n")) << texts[1].toStdString();
}

// What a user sees of the marks: a few typed bytes stand out in both columns.
TEST_F(ImageSafetyTest, MarkedBytesPicture) {
    const QString file = WriteRamp("image.bin", 512, 0x41);
    apptest::FileDialogScript files({file});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_FILE_OPEN);
        TypeAt(d, 0x12, "2A2B2C");
        TypeAt(d, 0x25, "00");
        d.Item(res::IDC_EXIT)->setFocus();
        QTest::qWait(50);
        d.grab().save(QStringLiteral(ZELKOR_ARTIFACTS "/marks.png"));
        Click(d, res::IDC_EXIT);
    });
}

// ---- Image files ------------------------------------------------------------------------------

TEST_F(ImageSafetyTest, FileDialogsOfferBinThenIntelHexThenSRecord) {
    apptest::FileDialogScript files({QString(), QString()});
    app::ProgrammerApp program;
    RunProgram(program, [&](app::MainDialog& d) {
        Click(d, res::IDC_FILE_OPEN);
        Click(d, res::IDC_SAVE_AS);
        Click(d, res::IDC_EXIT);
    });
    ASSERT_EQ(files.requests.size(), 2u);
    for (const auto& r : files.requests)
        EXPECT_EQ(r.nameFilters,
                  (QStringList{"Bin Files (*.bin)", "Intel HEX (*.hex *.ihex *.ihx)",
                               "S-record (*.s19 *.s28 *.s37 *.srec *.mot)", "All Files (*)"}));
}

// An Intel HEX file fills the bytes it gives, at image offsets or at the EEPROM's own
// addresses, and leaves the others; Len tells up to the last byte given.
TEST_F(ImageSafetyTest, IntelHexFillsTheBytesItGives) {
    struct Case {
        const char* name;
        QByteArray text;
        uint32_t validLength;
    };
    const Case cases[] = {
        {"offsets", ":0300100011223387\n:00000001FF\n", 0x13},
        {"target addresses", ":03 1E10 00 112233 69\n:00000001FF\n", 0x13},
        {"no data", ":00000001FF\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore();
        QByteArray text = c.text;
        text.replace(" ", "");
        const QString file = WriteFile("part.hex", text);
        apptest::FileDialogScript files({file});
        app::ProgrammerApp program;
        program.image.data.fill(0xEE);
        RunProgram(program, [&](app::MainDialog& d) {
            Click(d, res::IDC_FILE_OPEN);
            EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), "0 ");
            EXPECT_EQ(Text(d, res::IDC_LEN), QString("%1 ").arg(c.validLength));
            EXPECT_FALSE(d.isWindowModified());
            Click(d, res::IDC_EXIT);
        });
        EXPECT_EQ(program.image.data[0x0F], 0xEE);
        EXPECT_EQ(program.image.data[0x13], 0xEE);
        if (c.validLength) {
            EXPECT_EQ(program.image.data[0x10], 0x11);
            EXPECT_EQ(program.image.data[0x12], 0x33);
        }
        EXPECT_EQ(Questions(), 0);
    }
}

// A malformed file is refused with a box naming the line and the fault; the image, its
// changes and its length stay; Load Status says so.
TEST_F(ImageSafetyTest, AMalformedFileIsRefusedAndTheImageStays) {
    struct Case {
        const char* name;
        QByteArray text;
        QString why;
    };
    const Case cases[] = {
        {"checksum.hex", ":0300100011223388\n:00000001FF\n", "line 1: bad checksum"},
        {"outside.hex", ":020300001122C8\n:00000001FF\n", "line 1: address 0x0300 lies outside"},
        {"cut.hex", ":0300100011223387\n", "no end-of-file record"},
        {"letters.ihx", "\n:03001000112233zz\n", "line 2: not a hexadecimal digit"},
        {"image.s19", "S1130000000102030405060708090A0B0C0D0E0F74\n", "no end record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore();
        boxes.boxes.clear();
        const QString file = WriteFile(c.name, c.text);
        apptest::FileDialogScript files({file});
        app::ProgrammerApp program;
        program.image.data.fill(0x5A);
        program.image.validLength = 512;
        RunProgram(program, [&](app::MainDialog& d) {
            TypeAt(d, 1, "C3");
            Click(d, res::IDC_FILE_OPEN);
            EXPECT_EQ(Text(d, res::IDC_LOAD_STATUS), "-17 ");
            EXPECT_EQ(Text(d, res::IDC_LEN), "Not Loaded ! ");
            EXPECT_TRUE(d.isWindowModified());
            EXPECT_TRUE(d.HexEdit().IsMarked(1));
            Click(d, res::IDC_EXIT);
        });
        ASSERT_EQ(boxes.boxes.size(), 3u);  // the question, the refusal, the question at EXIT
        EXPECT_EQ(boxes.boxes[1].caption, "File Open");
        EXPECT_TRUE(boxes.boxes[1].text.contains(c.why)) << boxes.boxes[1].text.toStdString();
        EXPECT_TRUE(boxes.boxes[1].text.startsWith(file));
        EXPECT_EQ(program.image.data[0], 0x5A);
        EXPECT_EQ(program.image.data[1], 0xC3);
        EXPECT_EQ(program.image.data[0x10], 0x5A);
        EXPECT_EQ(program.image.validLength, 512u);
    }
}

// Save As writes the format the typed extension names, else the one the chosen filter names;
// the HEX written reads back to the same bytes.
TEST_F(ImageSafetyTest, SaveAsWritesTheChosenFormat) {
    struct Case {
        const char* name;
        const char* filter;
        bool hex;
    };
    const Case cases[] = {
        {"typed.hex", "Bin Files (*.bin)", true},
        {"filtered", "Intel HEX (*.hex *.ihex *.ihx)", true},
        {"typed.bin", "Intel HEX (*.hex *.ihex *.ihx)", false},
        {"plain", "All Files (*)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshStore();
        const QString target = dir.filePath(c.name);
        std::vector<platform::FileDialogChoice> answers{{target, c.filter}};
        auto previous =
            platform::FileDialog::SetChoiceHandler([&](const platform::FileDialogRequest&) {
                auto next = answers.empty() ? platform::FileDialogChoice{} : answers.front();
                if (!answers.empty()) answers.erase(answers.begin());
                return next;
            });
        app::ProgrammerApp program;
        for (uint32_t i = 0; i < 512; ++i) program.image.data[i] = static_cast<uint8_t>(i * 3);
        program.image.validLength = 40;
        RunProgram(program, [&](app::MainDialog& d) {
            Click(d, res::IDC_SAVE_AS);
            Click(d, res::IDC_EXIT);
        });
        platform::FileDialog::SetChoiceHandler(previous);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (!c.hex) {
            EXPECT_EQ(bytes.size(), 40);
            continue;
        }
        EXPECT_TRUE(bytes.startsWith(":10000000000306090C0F"));
        EXPECT_TRUE(bytes.endsWith(":00000001FF\n"));
        // Read back through the window's own reader.
        image::EepromImage back;
        back.data.fill(0xFF);
        QString error;
        const QString copy = dir.filePath("copy.hex");
        QFile::remove(copy);
        QFile::copy(target, copy);
        EXPECT_EQ(image::LoadAnyImageFile(copy, back, &error), image::LoadOk)
            << error.toStdString();
        EXPECT_EQ(back.validLength, 40u);
        EXPECT_EQ(back.data[39], static_cast<uint8_t>(39 * 3));
        EXPECT_EQ(back.data[40], 0xFF);
    }
}

// ---- Verify menu ------------------------------------------------------------------------------

// A right click on "EE Read" (or the menu key on it) offers the verify; a read that fails says
// so as EE Read does, and the image and its marks stay as they were.
TEST_F(ImageSafetyTest, EeReadMenuOffersVerifyAndAFailedReadChangesNothing) {
    app::ProgrammerApp program;
    QStringList offered;
    RunProgram(program, [&](app::MainDialog& d) {
        TypeAt(d, 7, "99");
        QWidget* read = d.Item(res::IDC_EE_READ);
        for (auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
            QTimer::singleShot(0, [&] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* a : menu->actions()) offered << a->text();
                    menu->close();
                }
            });
            QContextMenuEvent event(reason, QPoint(4, 4), read->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(read, &event);
        }
        auto menu = d.BuildEeReadMenu();
        ASSERT_EQ(menu->actions().size(), 1);
        menu->actions().front()->trigger();  // the read fails: COM1 leads nowhere
        EXPECT_EQ(program.image.data[7], 0x99);
        EXPECT_TRUE(d.HexEdit().IsMarked(7));
        EXPECT_EQ(d.HexEdit().GetMarkColor(), platform::RGB(176, 0, 0));
        EXPECT_TRUE(d.isWindowModified());
        Click(d, res::IDC_EXIT);
    });
    EXPECT_EQ(offered, (QStringList{app::kVerifyMenuText, app::kVerifyMenuText}));
    QStringList texts;
    // Only the first line of the port's refusal: the second names the device and the reason.
    for (const auto& b : boxes.boxes)
        texts << b.caption + ": " + b.text.section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(texts, (QStringList{"ERROR: Can't open COM",
                                  QString("Unsaved changes: ") + app::kDiscardText}));
}

}  // namespace
