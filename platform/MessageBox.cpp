#include "platform/MessageBox.h"

#include "platform/FrontWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWindow>

#include "platform/DialogTemplate.h"

namespace platform {

namespace {

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

MessageBeepHandler& BeepHandler() {
    static MessageBeepHandler handler;
    return handler;
}

QMessageBox::Icon IconFor(uint32_t flags) {
    switch (flags & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Window managers draw the caption between their own title-bar buttons (icon, minimise,
// maximise, close) in a title font that is often bold and larger than the dialog's. A box sized
// for a short text alone gets its caption cut ("EE... D"), so it is made wide enough for both.
constexpr int kTitleBarButtonsWidth = 160;
constexpr qreal kTitleFontScale = 1.25;

void MakeRoomForCaption(QMessageBox& box, const QString& caption) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleFontScale);
    const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarButtonsWidth;
    // QMessageBox fixes its own size from its layout, so the room goes into the layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

// How long a box waits for its owner to reach the screen before it is shown anyway.
constexpr int kOwnerMapLimitMs = 2000;
constexpr int kOwnerMapPollMs = 10;

// A box centres itself over its owner's window as it is shown. An owner that is shown but not
// yet mapped by the window manager has no place on the screen yet, and the box would land at
// the screen's top-left corner: wait until the owner is mapped.
void WaitUntilOwnerMapped(QWidget* owner) {
    if (!owner) return;
    QWidget* top = owner->window();
    if (!top || !top->isVisible()) return;
    QWindow* window = top->windowHandle();
    if (!window) return;
    const QDeadlineTimer deadline(kOwnerMapLimitMs);
    while (!window->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kOwnerMapPollMs);
}

int ShowBox(QWidget* owner, const QString& text, const QString& caption, uint32_t flags) {
    if (!owner) owner = FrontWindow();
    // A missing caption reads "Error", as the system box does.
    const bool yesNo = (flags & MB_TYPEMASK) == MB_YESNO;
    QMessageBox box(IconFor(flags), caption.isNull() ? QStringLiteral("Error") : caption, text,
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    // Texts come from the device link and from file names: never interpret them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (yesNo) {
        // Esc and the close box answer No; Enter takes the default button.
        box.setEscapeButton(QMessageBox::No);
        box.setDefaultButton((flags & MB_DEFBUTTON2) ? QMessageBox::No : QMessageBox::Yes);
    }
    MakeRoomForCaption(box, box.windowTitle());
    WaitUntilOwnerMapped(owner);
    const int answer = box.exec();
    if (!yesNo) return IDOK;
    return answer == QMessageBox::Yes ? IDYES : IDNO;
}

}  // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, uint32_t flags) {
    if (Handler()) return Handler()(owner, text, caption, flags);
    return ShowBox(owner, text, caption, flags);
}

void MessageBeep(uint32_t type) {
    if (BeepHandler()) {
        BeepHandler()(type);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

MessageBeepHandler SetMessageBeepHandler(MessageBeepHandler handler) {
    MessageBeepHandler previous = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return previous;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace platform
