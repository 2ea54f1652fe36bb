/*
 * A row of boxes for typing a code of up to m_maxLength characters, shown only as dots.
 * keyPressEvent routes keys to insertText and deleteBackward, which edit m_text. Reaching the
 * limit drops focus and hands the text to m_completion. paintEvent draws m_boxes boxes placed by
 * boxRect, with a caret in the current box while the view has focus. setMaxLength changes the
 * limit, but the box count follows it only when build() runs.
 */
#include "platform/uikit/DigitCodeInputView.h"

#include "platform/uikit/UIFont.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {
namespace {
// Horizontal space between neighbouring boxes.
constexpr double boxGap = 14;
} // namespace

DigitCodeInputView::DigitCodeInputView(const QRectF& frame, QWidget* parent) : UIView(frame, parent) {
    setObjectName(QStringLiteral("digitCodeInputView"));
    setFocusPolicy(Qt::StrongFocus);
    // With input methods off, characters arrive only through keyPressEvent.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void DigitCodeInputView::setMaxLength(int length) {
    // The limit is kept within 1 to 12, and text already longer than it is cut down so it never
    // exceeds it.
    m_maxLength = std::clamp(length, 1, 12);
    if (m_text.size() > m_maxLength) {
        m_text.truncate(m_maxLength);
    }
    update();
}

void DigitCodeInputView::build() {
    m_boxes = m_maxLength;
    update();
}

bool DigitCodeInputView::acceptsInput() const {
    // Touches and typing go together: a view that ignores one ignores both.
    if (!isUserInteractionEnabled()) {
        return false;
    }
    // Any UIView ancestor with interaction disabled blocks input here; ancestors that are not
    // UIViews are passed over.
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (const auto* v = qobject_cast<const UIView*>(w); v && !v->isUserInteractionEnabled()) {
            return false;
        }
    }
    return true;
}

void DigitCodeInputView::insertText(const QString& text) {
    // Once the text is full, further input is ignored until something is deleted or cleared.
    if (!acceptsInput() || m_text.size() >= m_maxLength) {
        return;
    }
    QString accepted;
    for (const QChar c : text) {
        // A number pad keeps ASCII digits only; any other keyboard keeps every printable
        // character, so tab and return are dropped.
        if (m_keyboard == KeyboardType::NumberPad && !(c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            continue;
        }
        if (c.isPrint()) {
            accepted.append(c);
        }
    }
    if (accepted.isEmpty()) {
        return;
    }
    // The accepted text may overshoot the space left: with a limit of 6, "1234" plus a pasted
    // "5678" gives "12345678", cut to "123456" below.
    m_text.append(accepted);
    update();
    if (m_text.size() >= m_maxLength) {
        m_text.truncate(m_maxLength);
        // Focus goes before the completion runs, so the caret is already gone if the completion
        // shows something else.
        resignFirstResponder();
        if (m_completion) {
            // A copy: the completion may replace this view and its handler.
            auto completion = m_completion;
            completion(m_text);
        }
    }
}

void DigitCodeInputView::deleteBackward() {
    if (!acceptsInput() || m_text.isEmpty()) {
        return;
    }
    m_text.chop(1);
    update();
}

void DigitCodeInputView::clear() {
    m_text.clear();
    update();
}

void DigitCodeInputView::becomeFirstResponder() {
    if (acceptsInput()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void DigitCodeInputView::resignFirstResponder() {
    clearFocus();
}

QRectF DigitCodeInputView::boxRect(int index) const {
    const int count = std::max(1, m_boxes);
    // The box side is the smaller of the height and the width share: width 300 with 6 boxes gives
    // (300 - 70) / 6 ≈ 38.3, used if the height is larger.
    const double side = std::min(frame().height(), (frame().width() - boxGap * (count - 1)) / count);
    const double total = side * count + boxGap * (count - 1);
    // Centres the row horizontally, and the row is centred vertically below.
    const double x0 = (frame().width() - total) / 2;
    return QRectF(x0 + index * (side + boxGap), (frame().height() - side) / 2, side, side);
}

void DigitCodeInputView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool editing = hasFocus();
    for (int i = 0; i < m_boxes; ++i) {
        const QRectF r = boxRect(i).adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(r, 10, 10);
        p.fillPath(path, QColor(255, 255, 255, acceptsInput() ? 235 : 150));
        // The current box is where the next character goes, held at the last box when full, e.g.
        // box 5 of 6 once 6 characters are in.
        const bool current = editing && i == std::min<int>(int(m_text.size()), m_boxes - 1);
        // Only the outline: a brush left over from the previous box's dot would fill this one.
        p.strokePath(path,
                     QPen(current ? QColor(58, 123, 240) : QColor(255, 255, 255, 200), current ? 2.5 : 1.5));
        if (i < m_text.size()) {
            // The code is a secret: boxes show that a digit is there, not which.
            QPainterPath dot;
            dot.addEllipse(r.center(), 7, 7);
            p.fillPath(dot, QColor(40, 44, 70));
        } else if (current) {
            p.setPen(QPen(QColor(58, 123, 240), 2));
            // The caret spans the middle 44% of the box's height.
            p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.28),
                       QPointF(r.center().x(), r.bottom() - r.height() * 0.28));
        }
    }
}

void DigitCodeInputView::keyPressEvent(QKeyEvent* event) {
    if (!acceptsInput()) {
        event->ignore();
        return;
    }
    // With no cursor in the text, Backspace and Delete both remove the last character.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        deleteBackward();
    } else if (!event->text().isEmpty()) {
        insertText(event->text());
    } else {
        // Keys without text, such as arrows or Tab, go to the base class and are not accepted
        // here.
        UIView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DigitCodeInputView::mousePressEvent(QMouseEvent* event) {
    // A press anywhere on the view asks for focus, which becomeFirstResponder grants only while
    // input is accepted.
    becomeFirstResponder();
    event->accept();
}

void DigitCodeInputView::focusInEvent(QFocusEvent* event) {
    UIView::focusInEvent(event);
    // Redrawn so the caret and the current box's outline follow the focus.
    update();
}

void DigitCodeInputView::focusOutEvent(QFocusEvent* event) {
    UIView::focusOutEvent(event);
    update();
}

} // namespace platform
