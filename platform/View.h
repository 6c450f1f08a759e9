#pragma once

#include <QWidget>
#include <cstdint>

#include "platform/WinTypes.h"

namespace platform {

class Surface;

// A window that fills a frame's client area and draws what the frame shows. It is made in two
// steps: construct the object, then Create its window, which runs OnCreate; a refusal there
// fails the creation, so a view either exists completely or not at all.
class View : public QWidget {
    Q_OBJECT
  public:
    View();
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Places the window in parent at rect and runs OnCreate; false (and no window) when
    // OnCreate refuses or the window exists already.
    bool Create(uint32_t style, const Rect& rect, QWidget* parent, int id);
    // True once Create has succeeded: only then do size changes reach OnSize.
    bool WindowExists() const { return created_; }
    uint32_t GetStyle() const { return style_; }
    int GetDlgCtrlID() const { return id_; }

  protected:
    // What the window is being created with (WM_CREATE's creation parameters).
    struct CreateParams {
        uint32_t style = 0;
        int x = 0;
        int y = 0;
        int cx = 0;
        int cy = 0;
        int id = 0;
    };

    // 0 to go on, -1 to fail the creation. The base has nothing to prepare and returns 0.
    virtual int OnCreate(const CreateParams& cs);
    // Every change of the client size after creation.
    virtual void OnSize(uint32_t type, int cx, int cy);
    // True when the background needs no (further) erasing; the base fills it with the window
    // colour.
    virtual bool OnEraseBkgnd(Surface& dc);
    // Draws the view's own contents.
    virtual void OnDraw(Surface& dc) = 0;

    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    bool created_ = false;
    uint32_t style_ = 0;
    int id_ = 0;
};

}  // namespace platform
