#pragma once

#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/OpenTarget.h"
#include "platform/WinTypes.h"

namespace hyperlink {

// Turns a static text of a dialog into a link: drawn in a link colour (underlined by default),
// a hand pointer over it, a tooltip with the target, and a click or Space opens the target.
// Attaches to the QLabel the dialog template created, as subclassing a static would: the object
// watches the label's events and sets its font, colour, cursor, size and tooltip.
class CHyperLink : public QObject {
    Q_OBJECT

  public:
    // Style flags.
    static constexpr uint32_t LinkUnderline = 0x01;      // the link font is underlined
    static constexpr uint32_t LinkHoverColor = 0x02;     // hover colour while the pointer is over
    static constexpr uint32_t LinkAutoSize = 0x04;       // the window fits its text
    static constexpr uint32_t LinkOpenOnPress = 0x08;    // open on press instead of release
    static constexpr uint32_t LinkFocusOnClick = 0x10;   // a press takes the keyboard focus
    static constexpr uint32_t LinkNoHandCursor = 0x20;   // keep the normal pointer
    static constexpr uint32_t LinkNoActiveColor = 0x40;  // never use the active colour
    static constexpr uint32_t kDefaultStyle = LinkUnderline | LinkAutoSize | LinkFocusOnClick;

    // The four class-wide colours, in this order.
    struct LinkColors {
        platform::COLORREF crLink;
        platform::COLORREF crActive;
        platform::COLORREF crVisited;
        platform::COLORREF crHover;
    };
    // Given as the hover colour, stands for the system highlight colour at the time of the call.
    static constexpr platform::COLORREF kSystemHighlight = 0xFFFFFFFF;
    // The class colours until set otherwise. On a dark palette each of them that is still at
    // its default shows as the palette's link (or visited link) colour instead.
    static constexpr platform::COLORREF kDefaultLinkColor = platform::RGB(0, 0, 255);
    static constexpr platform::COLORREF kDefaultActiveColor = platform::RGB(0, 128, 128);
    static constexpr platform::COLORREF kDefaultVisitedColor = platform::RGB(128, 0, 128);

    CHyperLink();
    ~CHyperLink() override;
    CHyperLink(const CHyperLink&) = delete;
    CHyperLink& operator=(const CHyperLink&) = delete;

    // Attaches to a static; fails for a null label or when already attached.
    bool SubclassWindow(QLabel* label);
    QLabel* GetLabel() const { return m_wnd; }

    void SetLink(const QString& link);
    QString GetLink() const { return m_strLink; }
    void SetLinkText(const QString& text);
    void SetLinkFont(const QFont& font);
    void SetVisited(bool visited) { m_bVisited = visited; }
    bool GetVisited() const { return m_bVisited; }

    static void SetLinkColors(platform::COLORREF link, platform::COLORREF active,
                              platform::COLORREF visited, platform::COLORREF hover);
    static void SetLinkColors(const LinkColors& colors);
    static void GetLinkColors(LinkColors& colors);
    // A null cursor loads the hand cursor again.
    static void SetHandCursor(const QCursor* cursor);
    // nullptr when no hand cursor is loaded.
    static const QCursor* GetHandCursor();

    // Removes and adds style flags; a flag in both is refused (false, nothing changes). With
    // apply, the font, size and colour follow at once.
    bool ChangeStyleFlags(uint32_t remove, uint32_t add, bool apply);
    uint32_t GetStyleFlags() const { return m_dwLinkStyle; }

    // Opens a target through the desktop, with the fallback. The outcome arrives later through
    // done (above 32 is success), while the interface keeps running; nothing arrives once
    // context is gone.
    static void OpenTarget(const QString& target, int showCommand, QObject* context,
                           platform::OpenDone done);
    // "Can't open link:" with the text for the code, in a message box.
    static void ReportOpenError(int code);
    // The text ReportOpenError shows for a code.
    static QString OpenErrorText(int code);

    // The colour the text is drawn in now (first match: hover, active, visited, link).
    platform::COLORREF CtlColor() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void PreSubclassWindow();
    bool OnSetCursor();
    void OnMouseMove(platform::Point point);
    void OnLButtonDown(platform::Point point);
    void OnLButtonUp(platform::Point point);
    void OnSetFocus();
    void OnKillFocus();
    // Returns true when the key was the link's (Space); others get the default processing.
    bool OnKeyDown(uint32_t vk);

  private:
    void FitWindowToText();
    void OpenLink();
    // The outcome of an open: a failure is reported, a success makes the link visited.
    void OnOpenResult(int result);
    void RebuildLinkFont();
    void ApplyLinkFont();
    // Redraws the whole control in the colour CtlColor picks.
    void Redraw();
    void SyncTextColor();
    void ShowToolTip(const QPoint& pos, const QPoint& globalPos);
    void ReleaseHover();
    static void LoadHandCursor();

    QPointer<QLabel> m_wnd;
    bool m_bActive = false;
    bool m_bHover = false;
    bool m_bVisited = false;
    uint32_t m_dwLinkStyle = kDefaultStyle;
    QString m_strLink;
    std::optional<QFont> m_fontLink;
    // The tooltip's one tool: the target, over the control's client rectangle.
    bool m_tipLink = false;

    static platform::COLORREF s_crLink;
    static platform::COLORREF s_crActive;
    static platform::COLORREF s_crVisited;
    static platform::COLORREF s_crHover;
    static std::optional<QCursor> s_hLinkCursor;
};

}  // namespace hyperlink
