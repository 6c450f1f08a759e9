/*
 * Builds a Qt dialog from a DialogTemplate and gives it the behaviour of a Win32 dialog. The
 * constructor picks the font, derives base units from it and creates each template item as a
 * widget, placed by MapDialogRect and filed in items_ by id, where the Get/Set/Check helpers look
 * it up. Control signals, timers, keys, the close box and the system menu all lead into
 * SendCommand or OnSysCommand, whose virtual handlers a subclass overrides. DoModal calls
 * OnInitDialog, shows the dialog and runs a local event loop that only EndDialog or the dialog's
 * deletion exits, then stops the timers and calls OnDestroy.
 */
#include "platform/Dialog.h"

#include "platform/SysColor.h"

#include "platform/FrontWindow.h"
#include "platform/QtWindow.h"
#include "platform/StaticText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

#include "platform/WindowClassRegistry.h"

namespace platform {

namespace {

// Right clicks above this line (in dialog units) open the system menu: the band where a title
// bar's menu would be, which the template fills with a header or leaves empty.
constexpr int kHeaderBandDlu = 18;
// Windows never runs a timer faster than this.
constexpr int kMinimumTimerMs = 10;
// Icons in statics are shown at the system icon size.
constexpr int kIconSize = 32;

// One handler is shared by every dialog in the process; while it is empty, PopupSystemMenu builds
// a real QMenu instead.
SystemMenuHandler& MenuHandler() {
    static SystemMenuHandler handler;
    return handler;
}

// Template font names become Qt fonts: Fixedsys maps to the system fixed font, and an empty name
// or the classic shell dialog fonts map to the application font. A positive point size then
// overrides the size in either case.
QFont DialogFont(const QString& name, int pointSize) {
    QFont font;
    if (name.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else if (name.isEmpty() || name.startsWith(QLatin1String("MS Sans Serif")) ||
               name.startsWith(QLatin1String("MS Shell Dlg"))) {
        font = QApplication::font();
    } else {
        font = QFont(name);
    }
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

// a * b / c rounded to nearest, without overflow for any template value.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits, so a large template coordinate times a base unit cannot
    // wrap before the division.
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t half = c / 2;
    // Halves round away from zero. For example, MulDiv(7, 6, 4) gives (42 + 2) / 4 = 11 for 10.5,
    // and MulDiv(-7, 6, 4) gives (-42 - 2) / 4 = -11.
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

// Gives the fallback accessible name for a control that has neither a caption nor a preceding
// label. CreateItem appends the id to it, so an unnamed check box 1003 reads "check box 1003".
QString RoleName(const DialogItem& item) {
    switch (item.kind) {
        case ItemKind::PushButton:
        case ItemKind::DefPushButton:
            return QStringLiteral("push button");
        case ItemKind::CheckBox:
            return QStringLiteral("check box");
        case ItemKind::RadioButton:
            return QStringLiteral("radio button");
        case ItemKind::Edit:
            return QStringLiteral("edit");
        case ItemKind::Static:
            return (item.style & SS_TYPEMASK) == SS_BLACKFRAME ? QStringLiteral("frame")
                                                               : QStringLiteral("static text");
        case ItemKind::GroupBox:
            return QStringLiteral("group box");
        case ItemKind::ProgressBar:
            return QStringLiteral("progress bar");
        case ItemKind::Icon:
            return QStringLiteral("icon");
        case ItemKind::Custom:
            return item.className;
    }
    return QString();
}

Qt::Alignment HorizontalAlignment(uint32_t style) {
    // Only the low two style bits matter: 1 centres, 2 right-aligns, and both 0 and 3 fall to the
    // left.
    switch (style & 0x3) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

void SetButtonChecked(QAbstractButton* button, bool checked) {
    // Returning early when nothing changes avoids toggling the group's exclusivity for no reason.
    // setChecked does not emit clicked, so checking a button from code sends no BN_CLICKED to the
    // dialog.
    if (button->isChecked() == checked) return;
    QButtonGroup* group = button->group();
    // An exclusive group refuses to uncheck its checked button; Win32 allows it.
    const bool exclusive = group && group->exclusive();
    if (exclusive && !checked) group->setExclusive(false);
    button->setChecked(checked);
    if (exclusive && !checked) group->setExclusive(true);
}

}  // namespace

QIcon LoadIconResource(int id) {
    return QIcon(QStringLiteral(":/icons/%1.png").arg(id));
}

SystemMenu::SystemMenu() {
    // Every system menu starts with Close; AppendMenu only adds entries after it.
    entries_.push_back({SC_CLOSE, QStringLiteral("&Close\tAlt+F4"), false});
}

void SystemMenu::AppendMenu(uint32_t flags, uint32_t id, const QString& text) {
    // A separator gets id 0, which PopupSystemMenu treats as "nothing chosen".
    if (flags & MF_SEPARATOR)
        entries_.push_back({0, QString(), true});
    else
        entries_.push_back({id, text, false});
}

Dialog::Dialog(const DialogTemplate& tmpl, QWidget* parent) : QDialog(parent), template_(tmpl) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    // WS_EX_APPWINDOW makes the dialog an ordinary top-level window rather than a dialog window.
    // The flags below are then added to that base.
    if (tmpl.exStyle & WS_EX_APPWINDOW) flags = Qt::Window | Qt::CustomizeWindowHint;
    // WS_CAPTION covers two bits, and a title bar is requested only when both are set.
    if ((tmpl.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (tmpl.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tmpl.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (tmpl.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(tmpl.caption);
    setSizeGripEnabled(false);

    setFont(DialogFont(tmpl.fontName, tmpl.pointSize));
    // Base units as Windows derives them from the dialog font: the average width of the
    // letters, rounded, and the character height.
    const QFontMetrics fm(font());
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average width of one letter, because the string holds 52 letters,
    // so adding 1 and halving rounds that average. For example, 312 px gives 312 / 26 = 12, then
    // (12 + 1) / 2 = 6. The max keeps MapDialogRect from collapsing everything to zero with a
    // degenerate font.
    baseX_ = std::max(1, (letters / 26 + 1) / 2);
    baseY_ = std::max(1, fm.height());

    // The dialog cannot be resized: its pixel size follows from the template size and the base
    // units. For example, with baseX_ 6 and baseY_ 13, a 200 x 100 dlu template becomes 300 x 163
    // px.
    setFixedSize(MapDialogRect(QRect(0, 0, tmpl.cx, tmpl.cy)).size());
    setAccessibleName(tmpl.caption);
    BuildItems();
}

Dialog::~Dialog() {
    // A dialog deleted during its own modal run must not leave the run waiting.
    if (loop_) loop_->exit(0);
}

QRect Dialog::MapDialogRect(const QRect& dlu) const {
    // Four horizontal dialog units make one baseX_, and eight vertical units make one baseY_.
    return QRect(MulDiv(dlu.x(), baseX_, 4), MulDiv(dlu.y(), baseY_, 8),
                 MulDiv(dlu.width(), baseX_, 4), MulDiv(dlu.height(), baseY_, 8));
}

void Dialog::BuildItems() {
    // The group counter numbers runs of items: each item after the first that carries WS_GROUP
    // starts a new number. Radio buttons with the same number share one exclusive QButtonGroup.
    int group = 0;
    const DialogItem* previous = nullptr;
    for (const DialogItem& item : template_.items) {
        if (previous && (item.style & WS_GROUP)) ++group;
        // Controls without a caption take the name of the label just before them, as screen
        // readers do with dialogs.
        QString label;
        // Only text statics (type SS_LEFT, SS_CENTER or SS_RIGHT) serve as labels. Frames and icon
        // statics never lend their caption.
        if (previous && previous->kind == ItemKind::Static && !previous->caption.isEmpty() &&
            (previous->style & SS_TYPEMASK) <= SS_RIGHT) {
            label = StripPrefix(previous->caption).trimmed();
            // A trailing colon is dropped, so a label "Name:" names the following control "Name".
            if (label.endsWith(QLatin1Char(':'))) label.chop(1);
        }
        QWidget* w = CreateItem(item, group, label);
        // Items with id -1 are never filed. When two items share an id, the first one created
        // keeps it and later ones can only be reached through the widget tree.
        if (item.id != -1 && !items_.count(item.id)) items_[item.id] = w;
        previous = &item;
    }
}

QWidget* Dialog::CreateItem(const DialogItem& item, int group, const QString& label) {
    QWidget* w = nullptr;
    const int id = item.id;
    switch (item.kind) {
        case ItemKind::PushButton:
        case ItemKind::DefPushButton: {
            auto* b = new QPushButton(item.caption, this);
            // Enter is the dialog's business, not Qt's default-button logic.
            b->setAutoDefault(false);
            b->setDefault(item.kind == ItemKind::DefPushButton);
            connect(b, &QPushButton::clicked, this, [this, id] { SendCommand(id, BN_CLICKED); });
            w = b;
            break;
        }
        case ItemKind::CheckBox: {
            auto* b = new QCheckBox(item.caption, this);
            connect(b, &QCheckBox::clicked, this, [this, id] { SendCommand(id, BN_CLICKED); });
            w = b;
            break;
        }
        case ItemKind::RadioButton: {
            auto* b = new QRadioButton(item.caption, this);
            // Groups follow the template's WS_GROUP marks, not the widget parent.
            b->setAutoExclusive(false);
            // The reference into the map creates the group lazily, on the first radio button with
            // this group number.
            QButtonGroup*& g = radioGroups_[group];
            if (!g) {
                g = new QButtonGroup(this);
                g->setExclusive(true);
            }
            g->addButton(b);
            connect(b, &QRadioButton::clicked, this, [this, id] { SendCommand(id, BN_CLICKED); });
            w = b;
            break;
        }
        case ItemKind::Edit: {
            const bool border = (item.style & WS_BORDER) || (item.exStyle & WS_EX_CLIENTEDGE);
            if (item.style & ES_MULTILINE) {
                auto* e = new QPlainTextEdit(this);
                e->setPlainText(item.caption);
                e->setReadOnly(item.style & ES_READONLY);
                // ES_AUTOHSCROLL on a multiline edit means lines scroll sideways instead of
                // wrapping.
                if (item.style & ES_AUTOHSCROLL) e->setLineWrapMode(QPlainTextEdit::NoWrap);
                e->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
                e->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAlwaysOff);
                if (!border) e->setFrameShape(QFrame::NoFrame);
                // textChanged fires for changes made from code as well as typing. SetDlgItemText
                // relies on this to send EN_CHANGE.
                connect(e, &QPlainTextEdit::textChanged, this,
                        [this, id] { SendCommand(id, EN_CHANGE); });
                w = e;
            } else {
                auto* e = new QLineEdit(item.caption, this);
                e->setReadOnly(item.style & ES_READONLY);
                e->setAlignment(HorizontalAlignment(item.style) | Qt::AlignVCenter);
                e->setFrame(border);
                connect(e, &QLineEdit::textChanged, this,
                        [this, id] { SendCommand(id, EN_CHANGE); });
                w = e;
            }
            break;
        }
        case ItemKind::Static: {
            if ((item.style & SS_TYPEMASK) == SS_BLACKFRAME) {
                auto* f = new QFrame(this);
                f->setFrameStyle(QFrame::Box | QFrame::Plain);
                f->setLineWidth(1);
                // Black, as the style asks, unless the palette is dark: black on a near-black
                // window would hide the frame, so it takes the palette's text colour there.
                if (!IsDarkPalette(f->palette())) {
                    QPalette pal = f->palette();
                    pal.setColor(QPalette::WindowText, Qt::black);
                    f->setPalette(pal);
                }
                // The frame sits behind the controls it surrounds; clicks go through.
                f->setAttribute(Qt::WA_TransparentForMouseEvents);
                w = f;
                break;
            }
            auto* l = new QLabel(this);
            InitStatic(l, item.style, item.caption);
            Qt::Alignment align = HorizontalAlignment(item.style);
            // SS_CENTERIMAGE keeps the text on one vertically centred line. Otherwise the text
            // starts at the top and wraps within the control's width.
            if (item.style & SS_CENTERIMAGE) {
                align |= Qt::AlignVCenter;
            } else {
                align |= Qt::AlignTop;
                l->setWordWrap(true);
            }
            l->setAlignment(align);
            // Only one edge style applies. The order of checks makes SS_SUNKEN win over
            // WS_EX_CLIENTEDGE, which wins over WS_EX_STATICEDGE, which wins over WS_BORDER.
            if (item.style & SS_SUNKEN) {
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                l->setLineWidth(1);
            } else if (item.exStyle & WS_EX_CLIENTEDGE) {
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                l->setLineWidth(2);
            } else if (item.exStyle & WS_EX_STATICEDGE) {
                l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
                l->setLineWidth(1);
            } else if (item.style & WS_BORDER) {
                l->setFrameStyle(QFrame::Box | QFrame::Plain);
            }
            w = l;
            break;
        }
        case ItemKind::GroupBox: {
            auto* g = new QGroupBox(item.caption, this);
            // Clicks anywhere on the group box area pass through to the widget below, so it never
            // takes focus or swallows a click meant for a control inside it.
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            w = g;
            break;
        }
        case ItemKind::ProgressBar: {
            auto* p = new QProgressBar(this);
            p->setRange(0, 100);  // a new progress control's range
            p->setValue(0);
            p->setTextVisible(false);
            w = p;
            break;
        }
        case ItemKind::Icon: {
            auto* l = new QLabel(this);
            bool ok = false;
            // A caption that is not a whole number, or a missing resource, leaves an empty label
            // of the item's size.
            const int iconId = item.caption.toInt(&ok);
            if (ok) l->setPixmap(LoadIconResource(iconId).pixmap(kIconSize, kIconSize));
            w = l;
            break;
        }
        case ItemKind::Custom: {
            w = WindowClassRegistry::Create(item.className, this, item.style, id);
            if (!w) {
                // An unknown class leaves an empty, visible place instead of failing the dialog.
                qWarning("Dialog: window class \"%s\" is not registered",
                         qPrintable(item.className));
                auto* f = new QFrame(this);
                f->setFrameStyle(QFrame::Box | QFrame::Plain);
                w = f;
            } else {
                // A registered factory may create the widget under another parent. The reparent
                // puts it among the dialog's controls so that geometry and focus apply.
                if (w->parentWidget() != this) w->setParent(this);
                // A control's WM_COMMAND notifications reach the dialog's command handler.
                if (auto* window = qobject_cast<QtWindow*>(w))
                    connect(window, &QtWindow::ParentCommand, this,
                            [this](int from, int code) { SendCommand(from, code); });
            }
            break;
        }
    }

    // Each widget, including the fallback frame, gets its position from dialog units, so the whole
    // layout scales with the dialog font.
    w->setGeometry(MapDialogRect(QRect(item.x, item.y, item.cx, item.cy)));
    // A registered class may have named its window already; keep that.
    const bool keepNames = item.kind == ItemKind::Custom;
    // Non-custom items with an id are always named "item<id>". Custom items keep a non-empty
    // object name that their class gave them.
    if (item.id != -1 && !(keepNames && !w->objectName().isEmpty()))
        w->setObjectName(QStringLiteral("item%1").arg(item.id));

    switch (item.kind) {
        case ItemKind::Static:
        case ItemKind::GroupBox:
        case ItemKind::Icon:
        case ItemKind::ProgressBar:
            w->setFocusPolicy(Qt::NoFocus);
            break;
        case ItemKind::Custom:
            // A custom control without WS_TABSTOP keeps whatever focus policy its class chose.
            if (item.style & WS_TABSTOP) w->setFocusPolicy(Qt::StrongFocus);
            break;
        default:
            // Controls without WS_TABSTOP can still take focus by a click, but Tab skips them.
            w->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
            break;
    }
    if (item.style & WS_DISABLED) w->setEnabled(false);

    QString name = StripPrefix(item.caption);
    // An icon's caption is a resource number and an edit's caption is its content, so neither
    // makes a usable name and both fall back to the label.
    if (item.kind == ItemKind::Icon || item.kind == ItemKind::Edit) name.clear();
    if (name.isEmpty()) name = label;
    if (name.isEmpty()) {
        name = RoleName(item);
        if (item.id != -1) name += QStringLiteral(" %1").arg(item.id);
    }
    // Custom controls that set their own accessible name keep it; every other widget takes the
    // name worked out above.
    if (!(keepNames && !w->accessibleName().isEmpty())) w->setAccessibleName(name);
    w->show();
    return w;
}

QWidget* Dialog::Item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

QString Dialog::GetDlgItemText(int id) const {
    QWidget* w = Item(id);
    if (!w) return QString();
    // The casts go from the most specific widget type to the least. A custom widget that matches
    // none of them reports its window title.
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(w)) return GetStaticText(l);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return w->windowTitle();
}

void Dialog::SetDlgItemText(int id, const QString& text) {
    QWidget* w = Item(id);
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Setting an edit's text always notifies, even when the text stays the same.
        if (e->text() == text)
            SendCommand(id, EN_CHANGE);
        else
            e->setText(text);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        if (e->toPlainText() == text)
            SendCommand(id, EN_CHANGE);
        else
            e->setPlainText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        SetStaticText(l, text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else {
        w->setWindowTitle(text);
    }
}

// Worked example: "  -42x" with isSigned skips two blanks, takes the minus sign, reads 42, and
// stops at x. *translated is set true and the result is -42 as a 32-bit pattern, 0xFFFFFFD6.
uint32_t Dialog::GetDlgItemInt(int id, bool* translated, bool isSigned) const {
    const QString text = GetDlgItemText(id);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (isSigned && i < n && text[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    // The limits are the largest magnitude each type allows. The negative limit is one larger, so
    // "-2147483648" fits while "2147483648" saturates.
    const uint64_t limit = !isSigned ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t value = 0;
    bool digits = false;
    bool overflow = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') break;
        digits = true;
        // After an overflow, further digits are still consumed but no longer accumulated, so value
        // stays within 64 bits however long the text is. For example, signed "3000000000" yields
        // 2147483647 with *translated false.
        if (!overflow) {
            value = value * 10 + (c - u'0');
            if (value > limit) overflow = true;
        }
    }
    if (!digits) {
        if (translated) *translated = false;
        return 0;
    }
    if (overflow) value = limit;
    if (translated) *translated = !overflow;
    const int64_t signedValue =
        negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    // A negative result comes back as its two's-complement pattern; callers cast it to int32_t to
    // recover the sign.
    return static_cast<uint32_t>(signedValue);
}

void Dialog::SetDlgItemInt(int id, uint32_t value, bool isSigned) {
    SetDlgItemText(
        id, isSigned ? QString::number(static_cast<int32_t>(value)) : QString::number(value));
}

void Dialog::CheckRadioButton(int first, int last, int check) {
    // Every filed button whose id lies in the range is touched, radio or not. A check id outside
    // the range unchecks all of them.
    for (auto& [id, w] : items_) {
        if (id < first || id > last) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) SetButtonChecked(b, id == check);
    }
}

// Any non-zero state checks the button; there is no third state.
void Dialog::CheckDlgButton(int id, int state) {
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id))) SetButtonChecked(b, state != 0);
}

int Dialog::IsDlgButtonChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    return b && b->isChecked() ? 1 : 0;
}

bool Dialog::SetTimer(int id, int ms) {
    // Calling SetTimer again with the same id restarts that timer with the new interval instead of
    // adding a second one.
    QTimer*& t = timers_[id];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    // For example, a request of 0 ms runs at 10 ms.
    t->start(std::max(ms, kMinimumTimerMs));
    return true;
}

bool Dialog::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    it->second->stop();
    // deleteLater, not delete, because KillTimer may be called from OnTimer while this timer's
    // timeout signal is still being delivered.
    it->second->deleteLater();
    timers_.erase(it);
    return true;
}

void Dialog::KillAllTimers() {
    while (!timers_.empty()) KillTimer(timers_.begin()->first);
}

SystemMenu* Dialog::GetSystemMenu() {
    return (template_.style & WS_SYSMENU) ? &systemMenu_ : nullptr;
}

void Dialog::SetSystemMenuHandler(SystemMenuHandler handler) {
    MenuHandler() = std::move(handler);
}

void Dialog::PopupSystemMenu(const QPoint& globalPos) {
    SystemMenu* menu = GetSystemMenu();
    if (!menu) return;
    uint32_t chosen = 0;
    if (MenuHandler()) {
        chosen = MenuHandler()(this, menu->Entries(), globalPos);
    } else {
        // A popup built here is needed only until exec returns. Each action carries its entry's
        // id, and a dismissed menu leaves chosen at 0.
        QMenu popup(this);
        popup.setAccessibleName(QStringLiteral("System"));
        for (const SystemMenuEntry& e : menu->Entries()) {
            if (e.separator) {
                popup.addSeparator();
            } else {
                QAction* a = popup.addAction(e.text);
                a->setData(e.id);
            }
        }
        if (QAction* a = popup.exec(globalPos)) chosen = a->data().toUInt();
    }
    // Zero means dismissed, so nothing is dispatched.
    if (chosen != 0) OnSysCommand(chosen);
}

void Dialog::SendCommand(int id, int notifyCode) {
    OnCommand(id, notifyCode);
}

int Dialog::DoModal() {
    // A second call during a run returns -1 at once and leaves the running loop as it is.
    if (loop_) return -1;  // already running
    endRequested_ = false;
    endResult_ = 0;

    // The window that was active becomes the owner, as the framework does for a dialog
    // created without a parent.
    QWidget* owner = FrontWindow();
    if (owner == this) owner = nullptr;

    // OnInitDialog may call EndDialog itself. In that case the dialog is never shown and DoModal
    // goes straight to cleanup.
    const bool setFocus = OnInitDialog();
    if (!endRequested_) {
        setWindowModality(Qt::ApplicationModal);
        if (owner && !parentWidget()) {
            // winId forces a native window so that windowHandle exists for the transient parent
            // link. The dialog is then centred on the owner's top-level window.
            winId();
            QWidget* top = owner->window();
            if (windowHandle() && top->windowHandle())
                windowHandle()->setTransientParent(top->windowHandle());
            move(top->geometry().center() - rect().center());
        }
        show();
        // Focus is set after show so it lands on a visible widget. A handler run from that focus
        // change may still end the dialog, which the check below catches.
        if (setFocus) SetFocusToFirstTabStop();
        if (!endRequested_) {
            QEventLoop loop;
            loop_ = &loop;
            QPointer<Dialog> alive(this);
            loop.exec(QEventLoop::DialogExec);
            // If the dialog was deleted during the run, no member is touched and the caller gets
            // -1.
            if (!alive) return -1;
            loop_ = nullptr;
        }
        hide();
    }
    // Timers are stopped before OnDestroy so that no tick arrives during or after the handler.
    KillAllTimers();
    OnDestroy();
    setResult(endResult_);
    return endResult_;
}

void Dialog::EndDialog(int result) {
    endRequested_ = true;
    endResult_ = result;
    // Called before the loop starts, only the flag is set, and DoModal skips the run.
    if (loop_) loop_->exit(0);
}

void Dialog::SetFocusToFirstTabStop() {
    // Focus goes to the first item in template order that has WS_TABSTOP and an id and whose
    // widget is enabled and focusable.
    for (const DialogItem& item : template_.items) {
        if (!(item.style & WS_TABSTOP) || item.id == -1) continue;
        QWidget* w = Item(item.id);
        if (w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// accept and reject send IDOK and IDCANCEL as button clicks, so overridden OnOK and OnCancel
// decide whether the dialog ends.
void Dialog::accept() {
    SendCommand(IDOK, BN_CLICKED);
}
void Dialog::reject() {
    SendCommand(IDCANCEL, BN_CLICKED);
}
// done is left empty so that no QDialog path can hide the dialog or end its run behind EndDialog's
// back.
void Dialog::done(int) {}

bool Dialog::OnInitDialog() {
    return true;
}

void Dialog::OnCommand(int id, int notifyCode) {
    // Only button clicks on IDOK or IDCANCEL reach the defaults. EN_CHANGE and other codes stop
    // here unless a subclass handles them.
    if (notifyCode != BN_CLICKED) return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void Dialog::OnTimer(int) {}
void Dialog::OnOK() {
    EndDialog(IDOK);
}
void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}
// Closing counts as Cancel: the command passes through OnCommand to OnCancel.
void Dialog::OnClose() {
    SendCommand(IDCANCEL, BN_CLICKED);
}

void Dialog::OnSysCommand(uint32_t id) {
    // The low four bits are ignored, so both 0xF060 and 0xF061 run Close.
    switch (id & SC_MASK) {
        case SC_CLOSE:
            OnClose();
            break;
        case SC_MINIMIZE:
            if (template_.style & WS_MINIMIZEBOX) showMinimized();
            break;
        default:
            break;
    }
}

void Dialog::OnDestroy() {}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // The mask leaves out the keypad modifier, so the Enter key on the numeric keypad counts as
    // plain Enter.
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        SendCommand(IDCANCEL, BN_CLICKED);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // A focused push button takes Enter itself; otherwise it is the default button's.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused->window() == this && focused->isEnabled()) {
            focused->click();
            return;
        }
        // Without a focused push button, Enter clicks the first enabled DefPushButton in template
        // order, or IDOK when there is none.
        int defaultId = IDOK;
        for (const DialogItem& item : template_.items) {
            if (item.kind != ItemKind::DefPushButton || item.id == -1) continue;
            QWidget* w = Item(item.id);
            if (w && w->isEnabled()) {
                defaultId = item.id;
                break;
            }
        }
        SendCommand(defaultId, BN_CLICKED);
        return;
    }
    if (key == Qt::Key_Space && mods == Qt::AltModifier) {
        // The menu opens at the dialog's top-left corner, as the keyboard gives no position.
        PopupSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    if (key == Qt::Key_F4 && mods == Qt::AltModifier) {
        OnSysCommand(SC_CLOSE);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The close box is the system Close command; whether the dialog ends is its handlers' call.
    event->ignore();
    OnSysCommand(SC_CLOSE);
}

int Dialog::HeaderBandHeight() const {
    // For example, with baseY_ 13, 18 dlu give 18 * 13 / 8 = 29.25, which rounds to 29 px.
    return MapDialogRect(QRect(0, 0, 0, kHeaderBandDlu)).height();
}

bool Dialog::event(QEvent* event) {
    // Controls in the band without a tooltip of their own pass the request up to here.
    if (event->type() == QEvent::ToolTip && !headerBandTip_.isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRect band(0, 0, width(), HeaderBandHeight());
        if (band.contains(help->pos())) {
            // Passing the band as the tip's rectangle hides the tip once the cursor leaves the
            // band.
            QToolTip::showText(help->globalPos(), headerBandTip_, this, band);
            return true;
        }
    }
    return QDialog::event(event);
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
    const int band = HeaderBandHeight();
    // Only a mouse-triggered menu opens the system menu. The keyboard menu key and clicks below
    // the band fall through.
    if (event->reason() == QContextMenuEvent::Mouse && event->pos().y() < band && GetSystemMenu()) {
        PopupSystemMenu(event->globalPos());
        return;
    }
    // Ignoring the event lets it travel on to the parent widget instead of being swallowed.
    event->ignore();
}

}  // namespace platform
