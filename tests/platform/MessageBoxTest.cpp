/*
 * Tests the platform MessageBox in two modes. With a handler installed through
 * SetMessageBoxHandler, the call passes owner, text, caption and flags to the handler and returns
 * its value without showing anything. With the handler cleared, the call shows a real QMessageBox
 * and blocks in that box's own event loop. The real-box tests therefore schedule single-shot
 * timers before the call. The timers find the box as the active modal widget, record what they see
 * and accept it so that the call returns.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/DialogTemplate.h"

using namespace platform;

TEST(MessageBox, ATestHandlerRecordsTheCallAndReturnsAtOnce) {
    QString text, caption;
    uint32_t flags = 0;
    QWidget* owner = nullptr;
    QWidget window;
    SetMessageBoxHandler([&](QWidget* o, const QString& t, const QString& c, uint32_t f) {
        owner = o;
        text = t;
        caption = c;
        flags = f;
        return IDOK;
    });
    EXPECT_EQ(MessageBox(&window, QStringLiteral("EEPROM read OK"), QStringLiteral("Read"),
                         MB_ICONEXCLAMATION),
              IDOK);
    // Cleared right after the call, so that the following tests reach the real QMessageBox instead
    // of this lambda, whose captured locals end with this test.
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(text, QStringLiteral("EEPROM read OK"));
    EXPECT_EQ(caption, QStringLiteral("Read"));
    EXPECT_EQ(flags, MB_ICONEXCLAMATION);
}

TEST(MessageBox, TheRealBoxIsModalShowsPlainTextAndWaitsForTheUser) {
    struct Seen {
        bool found = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        QString title, text;
        bool modal = false;
    } seen;
    bool timerRanInside = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { timerRanInside = true; });
    // Fires 50 ms into the modal loop and starts a 5 ms ticker. A further 60 ms later it inspects
    // and accepts the box, so by then the ticker has had time to fire while the box was open.
    QTimer::singleShot(50, [&] {
        tick.start(5);
        QTimer::singleShot(60, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Without a modal QMessageBox nothing is recorded, so seen.found stays false and the
            // ASSERT below reports it.
            if (!box) return;
            seen.found = true;
            seen.icon = box->icon();
            seen.format = box->textFormat();
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.modal = box->isModal();
            box->accept();
        });
    });
    // The HTML tags check that the text is shown as plain text rather than rendered, and
    // MB_ICONSTOP must map to QMessageBox::Critical.
    const int r = MessageBox(nullptr, QStringLiteral("<b>Error</b> at 0x1E00"),
                             QStringLiteral("ERROR"), MB_ICONSTOP);
    EXPECT_EQ(r, IDOK);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.title, QStringLiteral("ERROR"));
    EXPECT_EQ(seen.text, QStringLiteral("<b>Error</b> at 0x1E00"));
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(timerRanInside);  // its own event loop keeps timers ticking
}

// Each caption gets its own box, and the timer measures the box while it is still open.
TEST(MessageBox, TheBoxLeavesRoomForItsCaptionBesideTheTitleBarButtons) {
    // A window manager shows the caption in a bold title font between its icon and its
    // minimise, maximise and close buttons (about 24 px each, plus margins).
    constexpr int kTitleBarButtons = 4 * 24 + 24;
    const QString captions[] = {QStringLiteral("EE READ"), QStringLiteral("EE WRITE"),
                                QStringLiteral("ERROR"),
                                QStringLiteral("A caption much longer than the text below it")};
    for (const QString& caption : captions) {
        SCOPED_TRACE(caption.toStdString());
        int width = 0;
        int needed = 0;
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QFont title = box->font();
            title.setBold(true);
            // The width the caption needs is its advance in the bold version of the box font plus
            // 120 px for the buttons. For example, a caption 60 px wide needs 60 + 120 = 180 px.
            needed = QFontMetrics(title).horizontalAdvance(caption) + kTitleBarButtons;
            width = box->width();
            box->accept();
        });
        MessageBox(nullptr, QStringLiteral("OK"), caption, MB_OK);
        // needed stays 0 when the timer found no box, and this is reported before the width is
        // checked.
        ASSERT_GT(needed, 0) << "no box";
        EXPECT_GE(width, needed);
    }
}
