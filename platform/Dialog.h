#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/DialogTemplate.h"

class QEventLoop;
class QIcon;
class QTimer;
class QButtonGroup;

namespace platform {

// Icon resource `id` (":/icons/<id>.png", compiled in by res/).
QIcon LoadIconResource(int id);

struct SystemMenuEntry {
    uint32_t id = 0;  // 0 for a separator
    QString text;
    bool separator = false;
};

// The window's system menu. Outside Windows there is no real one, so the dialog shows these
// entries in a popup (Alt+Space, or a right click on the dialog's top band).
class SystemMenu {
  public:
    SystemMenu();
    void AppendMenu(uint32_t flags, uint32_t id, const QString& text);
    const std::vector<SystemMenuEntry>& Entries() const { return entries_; }

  private:
    std::vector<SystemMenuEntry> entries_;
};

// Picks a system menu entry: returns the chosen command, or 0 when the menu was dismissed.
// Tests replace it to choose without a popup.
using SystemMenuHandler = std::function<uint32_t(
    QWidget* dialog, const std::vector<SystemMenuEntry>& entries, const QPoint& globalPos)>;

// A dialog built from a template, with the behaviour a Win32 dialog has: controls addressed by
// number, commands and timers dispatched to virtual handlers, Esc and Enter turned into the
// cancel and OK commands, the close box turned into the system Close command, and a modal run
// that only EndDialog ends.
class Dialog : public QDialog {
    Q_OBJECT

  public:
    explicit Dialog(const DialogTemplate& tmpl, QWidget* parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally and returns the value given to EndDialog.
    int DoModal();
    // Ends the modal run (at once, or right after initialisation when called from there).
    void EndDialog(int result);
    bool IsInModalRun() const { return loop_ != nullptr; }
    // True once EndDialog was called in this run (the run itself ends when control returns).
    bool IsEndRequested() const { return endRequested_; }

    // The control with this number, or nullptr.
    QWidget* Item(int id) const;
    template <class T>
    T* ItemAs(int id) const {
        return qobject_cast<T*>(Item(id));
    }

    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // Reads the control's text as a decimal number: leading blanks skipped, reading stops at
    // the first non-digit, a minus sign only when isSigned. Text without digits gives 0 and
    // *translated false; a number too large for 32 bits saturates and also reports false.
    uint32_t GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
    void SetDlgItemInt(int id, uint32_t value, bool isSigned = true);

    // Checks `check` and unchecks every other button numbered first..last.
    void CheckRadioButton(int first, int last, int check);
    void CheckDlgButton(int id, int state);
    int IsDlgButtonChecked(int id) const;

    // Starts (or restarts) timer `id`; ticks arrive at OnTimer(id).
    bool SetTimer(int id, int ms);
    bool KillTimer(int id);

    // nullptr when the template has no system menu.
    SystemMenu* GetSystemMenu();
    // Pops the system menu up at a screen position and runs the chosen command.
    void PopupSystemMenu(const QPoint& globalPos);
    static void SetSystemMenuHandler(SystemMenuHandler handler);  // empty: the real popup
    // Tooltip over the top band, where a right click opens the system menu: outside Windows
    // the window manager keeps Alt+Space for its own menu, so the band must say what it does.
    void SetHeaderBandToolTip(const QString& text) { headerBandTip_ = text; }

    // Delivers a command as if a control had sent it (controls use this to notify the dialog).
    void SendCommand(int id, int notifyCode);
    // Delivers a system command as the system menu would.
    void SendSysCommand(uint32_t id) { OnSysCommand(id); }

    // Dialog units of this dialog's font to pixels.
    QRect MapDialogRect(const QRect& dlu) const;
    int BaseUnitX() const { return baseX_; }
    int BaseUnitY() const { return baseY_; }

    const DialogTemplate& Template() const { return template_; }

    // QDialog's own ways of ending go through the dialog's commands instead, so that only
    // EndDialog ends the modal run.
    void accept() override;
    void reject() override;
    void done(int result) override;

  protected:
    // Called by DoModal after the controls exist and before the dialog shows. Returning true
    // puts the focus on the first tab stop.
    virtual bool OnInitDialog();
    // Default: IDOK -> OnOK, IDCANCEL -> OnCancel.
    virtual void OnCommand(int id, int notifyCode);
    virtual void OnTimer(int id);
    virtual void OnOK();      // default: EndDialog(IDOK)
    virtual void OnCancel();  // default: EndDialog(IDCANCEL)
    virtual void OnClose();   // default: the cancel command
    // Default: Close runs OnClose, Minimise minimises, anything else is ignored.
    virtual void OnSysCommand(uint32_t id);
    // Called when the modal run has ended, before DoModal returns.
    virtual void OnDestroy();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void BuildItems();
    QWidget* CreateItem(const DialogItem& item, int group, const QString& label);
    void SetFocusToFirstTabStop();
    void KillAllTimers();
    int HeaderBandHeight() const;

    DialogTemplate template_;
    int baseX_ = 1;
    int baseY_ = 1;
    std::map<int, QWidget*> items_;
    std::map<int, QButtonGroup*> radioGroups_;
    std::map<int, QTimer*> timers_;
    SystemMenu systemMenu_;
    QString headerBandTip_;
    QEventLoop* loop_ = nullptr;
    bool endRequested_ = false;
    int endResult_ = 0;
};

}  // namespace platform
