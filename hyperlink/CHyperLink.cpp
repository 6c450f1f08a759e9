#include "hyperlink/CHyperLink.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

#include "platform/DialogTemplate.h"
#include "platform/KeyMap.h"
#include "platform/MessageBox.h"
#include "platform/OpenTarget.h"
#include "platform/StaticText.h"
#include "platform/SysColor.h"

namespace hyperlink {

using platform::COLORREF;
using platform::RGB;

namespace {

// ShellExecute and WinExec report success with a value above this.
constexpr int kLastFailureCode = 32;

const char* const kOpenErrorPrefix = "Can't open link:\n\n";

struct OpenError {
    int code;
    const char* text;
};
constexpr OpenError kOpenErrors[] = {
    {0, "The operating system is out\nof memory or resources."},
    {2, "The specified file was not found."},
    {3, "The specified path was not found."},
    {5, "The operating system denied\naccess to the specified file."},
    {8, "There was not enough memory to complete the operation."},
    {11, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {26, "A sharing violation occurred. "},
    {27, "The filename association is\nincomplete or invalid."},
    {28, "The DDE transaction could not\nbe completed because the request timed out."},
    {29, "The DDE transaction failed."},
    {30,
     "The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
     "processed."},
    {31, "There is no application associated\nwith the given filename extension."},
    {32, "The specified dynamic-link library was not found."},
};

QColor ToQColor(COLORREF c) {
    return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

COLORREF FromQColor(const QColor& c) {
    return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
               static_cast<uint8_t>(c.blue()));
}

// The class colours as shown on a palette: pure blue and purple are unreadable on a dark
// window, so there a colour still at its default becomes the palette's own link colour. A
// colour set to anything else is kept as set.
COLORREF OnPalette(COLORREF color, COLORREF defaultColor, const QPalette& palette,
                   QPalette::ColorRole role) {
    if (color != defaultColor || !platform::IsDarkPalette(palette)) return color;
    return FromQColor(palette.color(QPalette::Active, role));
}

platform::Point ToPoint(const QPointF& p) {
    const QPoint q = p.toPoint();
    return {q.x(), q.y()};
}

// The tooltip shows the target exactly as written, on one line: escaped, since the tooltip
// would otherwise take anything that looks like markup as markup.
QString PlainToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace

COLORREF CHyperLink::s_crLink = kDefaultLinkColor;
COLORREF CHyperLink::s_crActive = kDefaultActiveColor;
COLORREF CHyperLink::s_crVisited = kDefaultVisitedColor;
COLORREF CHyperLink::s_crHover = RGB(255, 0, 0);
std::optional<QCursor> CHyperLink::s_hLinkCursor;

CHyperLink::CHyperLink() = default;

CHyperLink::~CHyperLink() {
    if (!m_wnd) return;
    m_wnd->removeEventFilter(this);
    if (QWidget::mouseGrabber() == m_wnd) m_wnd->releaseMouse();
}

bool CHyperLink::SubclassWindow(QLabel* label) {
    if (label == nullptr || m_wnd) return false;
    m_wnd = label;
    PreSubclassWindow();
    return true;
}

void CHyperLink::PreSubclassWindow() {
    QLabel* wnd = m_wnd;
    const QString text = platform::GetStaticText(wnd);
    if (m_strLink.isEmpty()) m_strLink = text;
    if (text.isEmpty()) platform::SetStaticText(wnd, m_strLink);

    // A link is one line; wrapping would break it where it was measured to fit.
    wnd->setWordWrap(false);
    // A label always has a font, so the link font always exists and auto-sizing stays on.
    QFont font = wnd->font();
    font.setUnderline((m_dwLinkStyle & LinkUnderline) != 0);
    m_fontLink = font;
    wnd->setFont(font);
    FitWindowToText();

    if (!(m_dwLinkStyle & LinkNoHandCursor)) LoadHandCursor();
    m_tipLink = true;

    // The pointer must be heard while no button is down, for the hover state.
    wnd->setMouseTracking(true);
    wnd->installEventFilter(this);
    Redraw();
}

// ---- Operations ------------------------------------------------------------------------------

void CHyperLink::SetLink(const QString& link) {
    m_strLink = link;
    if (!m_wnd) return;
    // The tooltip reads the target when it shows, so only the size needs refreshing.
    m_wnd->setUpdatesEnabled(false);
    FitWindowToText();
    m_wnd->setUpdatesEnabled(true);
}

void CHyperLink::SetLinkText(const QString& text) {
    if (!m_wnd) return;
    m_wnd->setUpdatesEnabled(false);
    platform::SetStaticText(m_wnd, text);
    FitWindowToText();
    m_wnd->setUpdatesEnabled(true);
}

void CHyperLink::SetLinkFont(const QFont& font) {
    m_fontLink = font;
    ApplyLinkFont();
}

void CHyperLink::RebuildLinkFont() {
    if (!m_wnd) return;
    QFont font = m_wnd->font();
    font.setUnderline((m_dwLinkStyle & LinkUnderline) != 0);
    m_fontLink = font;
    ApplyLinkFont();
}

void CHyperLink::ApplyLinkFont() {
    if (!m_wnd || !m_fontLink) return;
    // Changes are made out of sight, so the label never shows a half-updated state.
    m_wnd->setUpdatesEnabled(false);
    m_wnd->setFont(*m_fontLink);
    FitWindowToText();
    m_wnd->setUpdatesEnabled(true);
}

void CHyperLink::SetLinkColors(COLORREF link, COLORREF active, COLORREF visited, COLORREF hover) {
    s_crLink = link;
    s_crActive = active;
    s_crVisited = visited;
    // Taken once: a later change of the system colour is not followed.
    s_crHover =
        hover == kSystemHighlight ? platform::GetSysColor(platform::COLOR_HIGHLIGHT) : hover;
}

void CHyperLink::SetLinkColors(const LinkColors& colors) {
    s_crLink = colors.crLink;
    s_crActive = colors.crActive;
    s_crVisited = colors.crVisited;
    s_crHover = colors.crHover;
}

void CHyperLink::GetLinkColors(LinkColors& colors) {
    colors = {s_crLink, s_crActive, s_crVisited, s_crHover};
}

void CHyperLink::SetHandCursor(const QCursor* cursor) {
    if (cursor) {
        s_hLinkCursor = *cursor;
        return;
    }
    s_hLinkCursor.reset();
    LoadHandCursor();
}

const QCursor* CHyperLink::GetHandCursor() {
    return s_hLinkCursor ? &*s_hLinkCursor : nullptr;
}

void CHyperLink::LoadHandCursor() {
    // The desktop's own pointing hand stands in for the help viewer's hand cursor.
    if (!s_hLinkCursor) s_hLinkCursor = QCursor(Qt::PointingHandCursor);
}

bool CHyperLink::ChangeStyleFlags(uint32_t remove, uint32_t add, bool apply) {
    if (remove & add) return false;
    m_dwLinkStyle = (m_dwLinkStyle & ~remove) | add;
    if (apply && m_wnd) {
        if ((add | remove) & LinkUnderline) RebuildLinkFont();
        if (add & LinkAutoSize) FitWindowToText();
        if (remove & LinkHoverColor) Redraw();
    }
    return true;
}

// ---- Size and colour -------------------------------------------------------------------------

void CHyperLink::FitWindowToText() {
    if (!(m_dwLinkStyle & LinkAutoSize) || !m_wnd || !m_fontLink) return;
    const QRect window = m_wnd->geometry();
    const QRect client = m_wnd->contentsRect();
    const int dx = window.width() - client.width();
    const int dy = window.height() - client.height();

    // Measured as shown, in the link font.
    const QFontMetrics metrics(*m_fontLink);
    const int cx = metrics.horizontalAdvance(m_wnd->text());
    const int cy = metrics.height();

    const uint32_t style = platform::GetStaticStyle(m_wnd);
    int left = window.left();
    int top = window.top();
    int right = left + window.width();
    int bottom = top + window.height();
    if (style & platform::SS_CENTERIMAGE) {
        const int shrink = (window.height() - cy) / 2;
        top += shrink;
        bottom -= shrink;
    } else {
        bottom = top + cy;
    }
    if (style & platform::SS_CENTER) {
        const int shrink = (window.width() - cx) / 2;
        left += shrink;
        right -= shrink;
    } else if (style & platform::SS_RIGHT) {
        left = right - cx;
    } else {
        right = left + cx;
    }
    m_wnd->setGeometry(left, top, right - left + dx, bottom - top + dy);
    m_wnd->update();
}

COLORREF CHyperLink::CtlColor() const {
    if (m_bHover && (m_dwLinkStyle & LinkHoverColor)) return s_crHover;
    const QPalette palette = m_wnd ? m_wnd->palette() : QPalette();
    if (!(m_dwLinkStyle & LinkNoActiveColor) && m_bActive)
        return OnPalette(s_crActive, kDefaultActiveColor, palette, QPalette::Link);
    if (m_bVisited)
        return OnPalette(s_crVisited, kDefaultVisitedColor, palette, QPalette::LinkVisited);
    return OnPalette(s_crLink, kDefaultLinkColor, palette, QPalette::Link);
}

void CHyperLink::SyncTextColor() {
    const QColor color = ToQColor(CtlColor());
    if (m_wnd->palette().color(QPalette::WindowText) == color) return;
    QPalette palette = m_wnd->palette();
    palette.setColor(QPalette::WindowText, color);
    m_wnd->setPalette(palette);
}

void CHyperLink::Redraw() {
    if (!m_wnd) return;
    SyncTextColor();
    m_wnd->update();
}

// ---- Opening ---------------------------------------------------------------------------------

void CHyperLink::OpenTarget(const QString& target, int showCommand, QObject* context,
                            platform::OpenDone done) {
    platform::OpenTarget(target, showCommand, context, std::move(done));
}

QString CHyperLink::OpenErrorText(int code) {
    for (const OpenError& e : kOpenErrors)
        if (e.code == code) return QString::fromLatin1(e.text);
    return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
}

void CHyperLink::ReportOpenError(int code) {
    platform::MessageBox(nullptr, QString::fromLatin1(kOpenErrorPrefix) + OpenErrorText(code),
                         QGuiApplication::applicationDisplayName(), platform::MB_ICONEXCLAMATION);
}

void CHyperLink::OpenLink() {
    OpenTarget(m_strLink, platform::SW_SHOW, this, [this](int result) { OnOpenResult(result); });
}

void CHyperLink::OnOpenResult(int result) {
    if (result <= kLastFailureCode) {
        // The box is modal: the link must not keep the pointer captured behind it.
        ReleaseHover();
        platform::MessageBeep(platform::MB_ICONEXCLAMATION);
        ReportOpenError(result);
        return;
    }
    m_bVisited = true;
    Redraw();
}

// ---- Handlers --------------------------------------------------------------------------------

bool CHyperLink::OnSetCursor() {
    // The flag only keeps a link from loading the hand; a class-wide cursor that another link
    // loaded, or that the program set, serves every link alike.
    if (s_hLinkCursor) {
        m_wnd->setCursor(*s_hLinkCursor);
        return true;
    }
    m_wnd->unsetCursor();
    return false;
}

void CHyperLink::OnMouseMove(platform::Point point) {
    if (!m_bHover) {
        m_bHover = true;
        Redraw();
        m_wnd->grabMouse();
        return;
    }
    if (!m_wnd->contentsRect().contains(point.x, point.y)) {
        m_bHover = false;
        if (QWidget::mouseGrabber() == m_wnd) m_wnd->releaseMouse();
        Redraw();
    }
}

void CHyperLink::OnLButtonDown(platform::Point) {
    if (m_dwLinkStyle & LinkFocusOnClick) m_wnd->setFocus(Qt::MouseFocusReason);
    if (m_dwLinkStyle & LinkOpenOnPress) OpenLink();
    if (!m_wnd) return;
    if (!m_bActive) {
        m_bActive = true;
        Redraw();
    }
}

void CHyperLink::OnLButtonUp(platform::Point) {
    if (m_bActive && !(m_dwLinkStyle & LinkOpenOnPress)) OpenLink();
}

void CHyperLink::OnSetFocus() {
    m_bActive = true;
    Redraw();
}

void CHyperLink::OnKillFocus() {
    // The capture stays; the next pointer move outside gives it back.
    m_bHover = false;
    m_bActive = false;
    Redraw();
}

bool CHyperLink::OnKeyDown(uint32_t vk) {
    if (vk != platform::VK_SPACE) return false;
    OpenLink();
    return true;
}

void CHyperLink::ReleaseHover() {
    if (!m_wnd) return;
    if (QWidget::mouseGrabber() == m_wnd) m_wnd->releaseMouse();
    if (m_bHover) {
        m_bHover = false;
        Redraw();
    }
}

void CHyperLink::ShowToolTip(const QPoint& pos, const QPoint& globalPos) {
    const QRect client = m_wnd->contentsRect();
    if (m_tipLink && !m_strLink.isEmpty() && client.contains(pos))
        QToolTip::showText(globalPos, PlainToolTip(m_strLink), m_wnd, client);
    else
        QToolTip::hideText();
}

bool CHyperLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_wnd) return false;
    switch (event->type()) {
        case QEvent::Paint:
            // Class-wide colours may have changed since the last redraw.
            SyncTextColor();
            return false;
        case QEvent::Enter:
            OnSetCursor();
            return false;
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            const platform::Point p = ToPoint(e->position());
            // Without the capture a window hears of the pointer only while it is over it.
            if (!m_bHover && QWidget::mouseGrabber() != m_wnd &&
                !m_wnd->contentsRect().contains(p.x, p.y))
                return true;
            OnSetCursor();
            OnMouseMove(p);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            OnLButtonDown(ToPoint(e->position()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            const platform::Point p = ToPoint(e->position());
            // A release after the pointer left (and gave back the capture) belongs elsewhere.
            if (m_bHover || m_wnd->contentsRect().contains(p.x, p.y)) OnLButtonUp(p);
            return true;
        }
        case QEvent::FocusIn:
            OnSetFocus();
            return false;
        case QEvent::FocusOut:
            OnKillFocus();
            return false;
        case QEvent::KeyPress: {
            const auto* e = static_cast<QKeyEvent*>(event);
            // Alt+Space is the system menu's; a held Space opens the target once, not per repeat.
            if (e->modifiers() & Qt::AltModifier) return false;
            const uint32_t vk = platform::KeyMap::VirtualKey(*e);
            if (vk == platform::VK_SPACE && e->isAutoRepeat()) return true;
            return OnKeyDown(vk);
        }
        case QEvent::ToolTip: {
            const auto* e = static_cast<QHelpEvent*>(event);
            ShowToolTip(e->pos(), e->globalPos());
            return true;
        }
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            // Another window took over (a modal box, another program): give the pointer back.
            ReleaseHover();
            return false;
        default:
            return false;
    }
}

}  // namespace hyperlink
