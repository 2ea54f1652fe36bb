/*
 * Draws one or more columns of rows on a drum with QPainter: rows farther from the middle band
 * tilt, shrink and fade. Each column keeps a row count, a row height, a selected row and a
 * fractional offset, which is the row now under the band. Row counts and sizes come from the data
 * source and delegate through reloadAllComponents and layoutColumns. Mouse drags, taps, the wheel
 * and keys all end in turnTo, which sets the selection and animates the offset toward it. Delegate
 * row views are made only for rows near the band and are drawn from snapshots, never shown as
 * widgets.
 */
#include "platform/uikit/UIPickerView.h"

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace platform {
namespace {
constexpr double kSideInset = 8;
constexpr double kColumnSpacing = 4;
constexpr double kDragThreshold = 4;
constexpr double kTurnSeconds = 0.25;
constexpr double kHalfPi = 1.5707963267948966;
} // namespace

// Delegate defaults: rows 32 high, width 0 meaning "share the free width", no title and no view.
double UIPickerViewDelegate::rowHeightForComponent(UIPickerView*, int) {
    return 32;
}
double UIPickerViewDelegate::widthForComponent(UIPickerView*, int) {
    return 0;
}
QString UIPickerViewDelegate::titleForRow(UIPickerView*, int, int) {
    return {};
}
UIView* UIPickerViewDelegate::viewForRow(UIPickerView*, int, int, UIView*) {
    return nullptr;
}
void UIPickerViewDelegate::didSelectRow(UIPickerView*, int, int) {}

UIPickerView::UIPickerView(const QRectF& frame, QWidget* parent)
    : UIView(frame, parent), m_titleFont(UIFont::systemFontOfSize(21)) {
    // Strong focus lets the picker receive the arrow, page and Home/End keys that keyPressEvent
    // handles.
    setFocusPolicy(Qt::StrongFocus);
    const UIColor hairline = QColor(200, 199, 204);
    m_topLine = new UIView(QRectF(0, 0, frame.width(), 0.5));
    m_bottomLine = new UIView(QRectF(0, 0, frame.width(), 0.5));
    for (UIView* line : {m_topLine, m_bottomLine}) {
        line->setBackgroundColor(hairline);
        // The hairlines ignore input, so presses on the band reach the picker.
        line->setUserInteractionEnabled(false);
        addSubview(line);
    }
    layoutLines();
}

UIPickerView::~UIPickerView() {
    for (Column& c : m_columns) {
        // Stops running turns first, so no animation goes on delivering offsets into a picker that
        // is being destroyed.
        if (c.animation) {
            c.animation->stop();
        }
    }
}

int UIPickerView::numberOfRowsInComponent(int component) const {
    // An out-of-range component reads as 0 rows, height 0, an empty rect, selection -1 or no view,
    // rather than failing.
    return component >= 0 && component < numberOfComponents() ? m_columns[size_t(component)].rows : 0;
}

double UIPickerView::rowHeightForComponent(int component) const {
    return component >= 0 && component < numberOfComponents() ? m_columns[size_t(component)].rowHeight : 0;
}

QRectF UIPickerView::rectForComponent(int component) const {
    return component >= 0 && component < numberOfComponents() ? m_columns[size_t(component)].rect : QRectF();
}

int UIPickerView::selectedRowInComponent(int component) const {
    return component >= 0 && component < numberOfComponents() ? m_columns[size_t(component)].selected : -1;
}

UIView* UIPickerView::viewForRow(int row, int component) const {
    if (component < 0 || component >= numberOfComponents()) {
        return nullptr;
    }
    const Column& c = m_columns[size_t(component)];
    const auto it = c.views.find(row);
    return it == c.views.end() ? nullptr : it->second.view.data();
}

void UIPickerView::setTitleFont(const QFont& font) {
    m_titleFont = font;
    update();
}

void UIPickerView::setTitleColor(const UIColor& color) {
    m_titleColor = color;
    update();
}

void UIPickerView::clearRowViews(Column& column) {
    for (auto& [row, rv] : column.views) {
        delete rv.view.data();
    }
    column.views.clear();
}

void UIPickerView::loadColumn(int component, bool keepSelection) {
    Column& c = m_columns[size_t(component)];
    if (c.animation) {
        c.animation->stop();
    }
    // Old row views belong to the old data and are dropped. refreshRowViews asks the delegate
    // again.
    clearRowViews(c);
    c.rows = m_dataSource ? qMax(0, m_dataSource->numberOfRowsInComponent(this, component)) : 0;
    const double height = m_delegate ? m_delegate->rowHeightForComponent(this, component) : 32;
    // A non-finite height or one below 1 falls back to 32.
    c.rowHeight = std::isfinite(height) && height >= 1 ? height : 32;
    const int previous = keepSelection ? c.selected : 0;
    // The kept selection is clamped into the new row range. Example: row 7 selected, then 5 rows,
    // gives row 4. No rows gives -1.
    c.selected = c.rows == 0 ? -1 : qBound(0, previous < 0 ? 0 : previous, c.rows - 1);
    // The wheel comes to rest with the selected row under the band.
    c.offset = double(qMax(0, c.selected));
}

void UIPickerView::reloadAllComponents() {
    const int count = m_dataSource ? qMax(0, m_dataSource->numberOfComponentsInPickerView(this)) : 0;
    // Columns past the new count are emptied and their animations deleted before resize drops
    // them, since Column holds them as raw pointers.
    for (size_t i = size_t(count); i < m_columns.size(); ++i) {
        clearRowViews(m_columns[i]);
        delete m_columns[i].animation;
    }
    m_columns.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        loadColumn(i, true);
    }
    // Keeps the keyboard focus on an existing column. With no columns it is 0.
    m_focusComponent = qBound(0, m_focusComponent, qMax(0, count - 1));
    layoutColumns();
    layoutLines();
    for (int i = 0; i < count; ++i) {
        refreshRowViews(i);
    }
    update();
}

double UIPickerView::widthForColumns() const {
    const int n = numberOfComponents();
    return qMax(0.0, width() - 2 * kSideInset - kColumnSpacing * qMax(0, n - 1));
}

void UIPickerView::layoutColumns() {
    const double available = qMax(0.0, width() - 2 * kSideInset);
    const int n = numberOfComponents();
    if (n == 0) {
        return;
    }
    // Asked at every layout: a delegate may size its columns after the wheel's own width.
    for (int i = 0; i < n; ++i) {
        const double width = m_delegate ? m_delegate->widthForComponent(this, i) : 0;
        m_columns[size_t(i)].requestedWidth = std::isfinite(width) && width > 0 ? width : 0;
    }
    double fixed = 0;
    int flexible = 0;
    for (const Column& c : m_columns) {
        // Columns with a width of their own are counted as fixed, and the others share what is
        // left.
        if (c.requestedWidth > 0) {
            fixed += c.requestedWidth;
        } else {
            ++flexible;
        }
    }
    const double spacing = kColumnSpacing * (n - 1);
    // Example: width 320 gives 304 usable. Three columns, one asking for 100, leave (304 − 100 −
    // 8) / 2 = 98 for each of the other two.
    const double share = flexible > 0 ? qMax(0.0, (available - fixed - spacing) / flexible) : 0;
    double total = spacing;
    for (const Column& c : m_columns) {
        total += c.requestedWidth > 0 ? c.requestedWidth : share;
    }
    // When the columns are narrower than the space, the row is centred. Example: two fixed
    // 100-wide columns in 304 start at x = 8 + 50.
    double x = kSideInset + qMax(0.0, (available - total) / 2);
    for (Column& c : m_columns) {
        const double w = c.requestedWidth > 0 ? c.requestedWidth : share;
        c.rect = QRectF(x, 0, w, height());
        x += w + kColumnSpacing;
    }
}

void UIPickerView::layoutLines() {
    // The band lines follow the first column's row height, or 32 when there are no columns.
    const double rowHeight = m_columns.empty() ? 32 : m_columns.front().rowHeight;
    const double mid = height() / 2;
    m_topLine->setFrame(QRectF(0, mid - rowHeight / 2, width(), 0.5));
    m_bottomLine->setFrame(QRectF(0, mid + rowHeight / 2 - 0.5, width(), 0.5));
}

void UIPickerView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    layoutColumns();
    layoutLines();
    for (int i = 0; i < numberOfComponents(); ++i) {
        refreshRowViews(i);
    }
}

double UIPickerView::radius() const {
    return qMax(1.0, height() / 2.0);
}

void UIPickerView::refreshRowViews(int component) {
    Column& c = m_columns[size_t(component)];
    if (c.rows == 0) {
        clearRowViews(c);
        return;
    }
    // Rows whose angle on the drum stays under a quarter turn are in sight.
    const int reach = int(std::ceil(kHalfPi * radius() / c.rowHeight)) + 1;
    const int first = qMax(0, int(std::floor(c.offset)) - reach);
    const int last = qMin(c.rows - 1, int(std::ceil(c.offset)) + reach);
    for (auto it = c.views.begin(); it != c.views.end();) {
        if (it->first < first || it->first > last) {
            delete it->second.view.data();
            it = c.views.erase(it);
        } else {
            ++it;
        }
    }
    const double mid = height() / 2;
    for (int row = first; row <= last; ++row) {
        auto it = c.views.find(row);
        if (it == c.views.end()) {
            if (!m_delegate) {
                continue;
            }
            UIView* view = m_delegate->viewForRow(this, row, component, nullptr);
            if (!view) {
                continue;
            }
            view->setParent(this);
            // Kept hidden with mouse events passed through, so it never takes input.
            view->hide(); // drawn by the wheel, never shown as a widget
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            it = c.views.emplace(row, RowView{view, QPixmap()}).first;
        }
        UIView* view = it->second.view;
        if (!view) {
            continue;
        }
        // The flat place of the row: its x and width are what callers read back.
        const QRectF place(c.rect.x(), mid + (row - c.offset) * c.rowHeight - c.rowHeight / 2, c.rect.width(),
                           c.rowHeight);
        // The snapshot is taken again only when the size changes or none exists yet. A view whose
        // content changes at the same size keeps its old picture until the views are rebuilt.
        if (view->frame().size() != place.size() || it->second.pixmap.isNull()) {
            view->setFrame(place);
            it->second.pixmap = view->grab();
        } else {
            view->setFrame(place);
        }
    }
}

void UIPickerView::setOffset(int component, double offset) {
    Column& c = m_columns[size_t(component)];
    // Clamped to [0, rows − 1]. With no rows the bound is 0.
    c.offset = qBound(0.0, offset, double(qMax(0, c.rows - 1)));
    refreshRowViews(component);
    update();
}

void UIPickerView::turnTo(int component, int row, bool animated, bool fromUser) {
    if (component < 0 || component >= numberOfComponents()) {
        return;
    }
    Column& c = m_columns[size_t(component)];
    if (c.rows == 0) {
        return;
    }
    row = qBound(0, row, c.rows - 1);
    // Compared before the selection is overwritten. didSelectRow later fires only for a user turn
    // that lands on a different row.
    const bool changed = row != c.selected;
    c.selected = row;
    if (c.animation) {
        c.animation->stop();
    }
    const double seconds = kTurnSeconds * AnimationSpeed::scale();
    auto settle = [this, component, row, changed, fromUser] {
        setOffset(component, row);
        if (fromUser && changed && m_delegate) {
            m_delegate->didSelectRow(this, row, component);
        }
    };
    // Adding 1 to both sides keeps the relative fuzzy comparison meaningful when the target row is
    // 0. Already resting on the row, or with zero duration, the turn settles at once.
    if (!animated || seconds <= 0 || qFuzzyCompare(c.offset + 1, row + 1.0)) {
        settle();
        return;
    }
    if (!c.animation) {
        c.animation = new QVariantAnimation(this);
        c.animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(c.animation, &QVariantAnimation::valueChanged, this,
                [this, component](const QVariant& v) { setOffset(component, v.toDouble()); });
    }
    // Only the latest turn's settle stays attached. A turn that is replaced mid-way never reports
    // its own row.
    QObject::disconnect(c.finished);
    c.finished = connect(c.animation, &QVariantAnimation::finished, this, settle);
    c.animation->setStartValue(c.offset);
    c.animation->setEndValue(double(row));
    // At least 1 ms, so a tiny scale still animates instead of passing a zero duration.
    c.animation->setDuration(qMax(1, int(seconds * 1000)));
    c.animation->start();
}

void UIPickerView::selectRow(int row, int component, bool animated) {
    turnTo(component, row, animated, false);
}

int UIPickerView::componentAt(double x) const {
    for (int i = 0; i < numberOfComponents(); ++i) {
        const QRectF& r = m_columns[size_t(i)].rect;
        // Each hit zone reaches half the column spacing past the column's sides, so a gap belongs
        // to its neighbours. A point outside every zone gives -1.
        if (x >= r.left() - kColumnSpacing / 2 && x < r.right() + kColumnSpacing / 2) {
            return i;
        }
    }
    return -1;
}

int UIPickerView::rowAt(int component, double y) const {
    const Column& c = m_columns[size_t(component)];
    // Inverts the drum projection. Example: height 216, r = 108, rows 32, y = 162 gives asin(0.5)
    // × 108 / 32 ≈ 1.77 rows. At offset 10 that rounds to row 12, and turnTo clamps out-of-range
    // results.
    const double s = qBound(-1.0, (y - height() / 2) / radius(), 1.0);
    const double rows = std::asin(s) * radius() / c.rowHeight;
    return int(std::lround(c.offset + rows));
}

void UIPickerView::paintEvent(QPaintEvent* event) {
    UIView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double mid = height() / 2;
    const double r = radius();
    for (int i = 0; i < numberOfComponents(); ++i) {
        const Column& c = m_columns[size_t(i)];
        if (c.rows == 0) {
            continue;
        }
        p.save();
        p.setClipRect(c.rect);
        const int reach = int(std::ceil(kHalfPi * r / c.rowHeight)) + 1;
        const int first = qMax(0, int(std::floor(c.offset)) - reach);
        const int last = qMin(c.rows - 1, int(std::ceil(c.offset)) + reach);
        for (int row = first; row <= last; ++row) {
            // Rows sit on a drum: farther from the band they lean away, shrink and fade.
            const double angle = (row - c.offset) * c.rowHeight / r;
            // Rows a quarter turn or more from the band face away from the viewer and are not
            // drawn.
            if (std::abs(angle) >= kHalfPi) {
                continue;
            }
            const double squash = std::cos(angle);
            const double centreY = mid + r * std::sin(angle);
            const double h = c.rowHeight * squash;
            // A row the wheel's edge would cut is left out: half a row reads as a clipped one.
            if (centreY - h / 2 < 0 || centreY + h / 2 > height()) {
                continue;
            }
            // The band row is fully opaque and the others fade with cos². Example: one row off at
            // r = 108 is an angle of 0.296, which gives 0.25 + 0.6 × 0.914 ≈ 0.80.
            p.setOpacity(std::abs(angle) < 1e-6 ? 1.0 : 0.25 + 0.6 * squash * squash);
            const QRectF target(c.rect.x(), centreY - h / 2, c.rect.width(), h);
            const auto it = c.views.find(row);
            if (it != c.views.end() && it->second.view) {
                // A row view is drawn from its snapshot, squeezed into the tilted height.
                p.drawPixmap(target, it->second.pixmap, QRectF(it->second.pixmap.rect()));
            } else if (m_delegate) {
                p.save();
                p.translate(target.center());
                // Titles are squeezed vertically about the row's centre, the same way as the
                // snapshots.
                p.scale(1.0, squash);
                p.setFont(m_titleFont);
                p.setPen(m_titleColor.color());
                p.drawText(QRectF(-c.rect.width() / 2, -c.rowHeight / 2, c.rect.width(), c.rowHeight),
                           Qt::AlignCenter | Qt::TextSingleLine, m_delegate->titleForRow(this, row, i));
                p.restore();
            }
        }
        p.restore();
    }
}

void UIPickerView::mousePressEvent(QMouseEvent* event) {
    m_dragComponent = componentAt(event->position().x());
    m_dragMoved = false;
    if (m_dragComponent < 0) {
        return;
    }
    // A press also moves keyboard focus to the pressed column.
    m_focusComponent = m_dragComponent;
    Column& c = m_columns[size_t(m_dragComponent)];
    if (c.animation) {
        // Stopping any running turn lets the drag start from the offset that is on screen now.
        c.animation->stop();
    }
    m_dragStartY = event->position().y();
    m_dragStartOffset = c.offset;
    event->accept();
}

void UIPickerView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragComponent < 0 || m_dragComponent >= numberOfComponents()) {
        return;
    }
    const double dy = event->position().y() - m_dragStartY;
    // Moves under 4 points are left alone, so a slightly shaky tap still counts as a tap on
    // release.
    if (!m_dragMoved && std::abs(dy) < kDragThreshold) {
        return;
    }
    m_dragMoved = true;
    const Column& c = m_columns[size_t(m_dragComponent)];
    // Dragging down shows earlier rows. Example: rows 32 high, dragged 64 down from offset 5,
    // gives offset 3.
    setOffset(m_dragComponent, m_dragStartOffset - dy / c.rowHeight);
}

void UIPickerView::mouseReleaseEvent(QMouseEvent* event) {
    const int component = m_dragComponent;
    m_dragComponent = -1;
    if (component < 0 || component >= numberOfComponents()) {
        return;
    }
    const Column& c = m_columns[size_t(component)];
    // A tap turns the tapped row into the band; a drag comes to rest on the nearest row.
    const int row = m_dragMoved ? int(std::lround(c.offset)) : rowAt(component, event->position().y());
    turnTo(component, row, true, true);
}

void UIPickerView::wheelEvent(QWheelEvent* event) {
    const int component = componentAt(event->position().x());
    if (component < 0) {
        event->ignore();
        return;
    }
    m_focusComponent = component;
    // One notch is 120 units. Partial deltas add up, so two 60-unit events make one step. int
    // truncates toward zero, so both directions keep their own remainder.
    m_wheelRemainder += event->angleDelta().y() / 120.0;
    const int steps = int(m_wheelRemainder);
    m_wheelRemainder -= steps;
    if (steps != 0) {
        // Scrolling up (a positive delta) moves to earlier rows. turnTo clamps at the ends.
        turnTo(component, m_columns[size_t(component)].selected - steps, true, true);
    }
    event->accept();
}

void UIPickerView::keyPressEvent(QKeyEvent* event) {
    const int n = numberOfComponents();
    if (n == 0) {
        UIView::keyPressEvent(event);
        return;
    }
    // The focus is clamped again, since the column count may have shrunk after it was set.
    m_focusComponent = qBound(0, m_focusComponent, n - 1);
    const int selected = m_columns[size_t(m_focusComponent)].selected;
    switch (event->key()) {
    case Qt::Key_Left:
        m_focusComponent = qMax(0, m_focusComponent - 1);
        break;
    case Qt::Key_Right:
        m_focusComponent = qMin(n - 1, m_focusComponent + 1);
        break;
    case Qt::Key_Up:
        turnTo(m_focusComponent, selected - 1, true, true);
        break;
    case Qt::Key_Down:
        turnTo(m_focusComponent, selected + 1, true, true);
        break;
    case Qt::Key_PageUp:
        turnTo(m_focusComponent, selected - 5, true, true);
        break;
    case Qt::Key_PageDown:
        turnTo(m_focusComponent, selected + 5, true, true);
        break;
    case Qt::Key_Home:
        turnTo(m_focusComponent, 0, true, true);
        break;
    case Qt::Key_End:
        // turnTo clamps every target, so Up on row 0 or PageDown near the end stays in range.
        turnTo(m_focusComponent, m_columns[size_t(m_focusComponent)].rows - 1, true, true);
        break;
    default:
        // Keys not handled here go to the base view and are not accepted.
        UIView::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace platform
