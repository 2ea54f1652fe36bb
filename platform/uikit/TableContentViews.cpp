/*
 * Holds views with frames in content coordinates. Each place() shifts every frame up by the
 * content offset and raises the view, and drops entries whose view was deleted or moved away from
 * the table.
 */
#include "platform/uikit/TableContentViews.h"

#include "platform/uikit/UIView.h"

namespace platform {

void TableContentViews::add(QWidget* view, const QRectF& contentFrame) {
    m_views.emplace_back(view, contentFrame);
}

void TableContentViews::setFrame(QWidget* view, const QRectF& contentFrame) {
    for (auto& [v, f] : m_views) {
        if (v == view) {
            f = contentFrame;
        }
    }
}

void TableContentViews::place(const QWidget* table, double offsetY) {
    for (auto it = m_views.begin(); it != m_views.end();) {
        QWidget* view = it->first;
        if (!view || view->parentWidget() != table) {
            it = m_views.erase(it);
            continue;
        }
        // A frame at content y 0 with an offset of 40 lands at −40, above the visible top.
        const QRectF f = it->second.translated(0, -offsetY);
        if (auto* v = qobject_cast<UIView*>(view)) {
            v->setFrame(f);
        } else {
            view->setGeometry(f.toRect());
        }
        view->raise();
        ++it;
    }
}

} // namespace platform
