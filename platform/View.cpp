/*
 * A QWidget base for views: Create sets geometry and style, runs OnCreate and shows the widget if
 * WS_VISIBLE is set; afterwards resizes reach OnSize, and each paint runs OnEraseBkgnd and then
 * OnDraw on one QtSurface.
 */
#include "platform/View.h"

#include <QPainter>
#include <QResizeEvent>

#include "platform/QtSurface.h"
#include "platform/SysColor.h"

namespace platform {

namespace {
constexpr uint32_t SIZE_RESTORED = 0;
}  // namespace

View::View() {
    // Paint events go through OnEraseBkgnd, which decides whether anything is erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

View::~View() = default;

bool View::Create(uint32_t style, const Rect& rect, QWidget* parent, int id) {
    // A second Create fails without touching the widget.
    if (created_) return false;
    if (parent != nullptr) setParent(parent);
    setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    style_ = style;
    id_ = id;
    CreateParams cs;
    cs.style = style;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.Width();
    cs.cy = rect.Height();
    cs.id = id;
    if (OnCreate(cs) == -1) {
        // Leave nothing behind in the parent: the caller still owns the object.
        setParent(nullptr);
        style_ = 0;
        id_ = 0;
        return false;
    }
    created_ = true;
    if (style & WS_VISIBLE) show();
    return true;
}

int View::OnCreate(const CreateParams&) {
    return 0;
}

void View::OnSize(uint32_t, int, int) {}

bool View::OnEraseBkgnd(Surface& dc) {
    dc.FillRect(Rect{0, 0, width(), height()}, GetSysColor(COLOR_WINDOW));
    return true;
}

void View::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // OnSize runs only once Create has succeeded, and its size type is always SIZE_RESTORED.
    if (created_) OnSize(SIZE_RESTORED, e->size().width(), e->size().height());
}

void View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtSurface dc(&painter);
    // The erase result is ignored: OnDraw runs whether or not the background was filled, on the
    // same surface and painter.
    OnEraseBkgnd(dc);
    OnDraw(dc);
}

}  // namespace platform
