#include "platform/uikit/UITextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <limits>

namespace platform {
namespace {

bool selectsAllOnFocus(const QFocusEvent& event) {
    const Qt::FocusReason reason = event.reason();
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

constexpr double clearButtonWidth = 29; // the touch area; the drawn circle is 16 points across
const QColor placeholderGrey(199, 199, 205);
// The editing widget's own margin before its text.
constexpr double placeholderInset = 2;

QImage clearSymbol() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2); // the painter then draws in points
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(178, 178, 184));
    p.drawEllipse(QRectF(0, 0, 16, 16));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return image;
}

} // namespace

UITextField::UITextField(const QRectF& frame, QWidget* parent) : UIView(frame, parent) {
    m_edit = new QLineEdit(this);
    m_edit->setFrame(false);
    // Fields hold whatever is typed or pasted; the widget's own cap of 32767 would cut it.
    m_edit->setMaxLength(std::numeric_limits<int>::max());
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    m_clearButton = new UIButton(QRectF(), this);
    m_clearButton->setObjectName(QStringLiteral("textFieldClearButton"));
    m_clearButton->setAccessibleName(QStringLiteral("clear"));
    m_clearButton->setImage(clearSymbol());
    // A tap on it must not take the keyboard from the field it clears.
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    m_clearButton->addTarget(this, [this] { clearText(); });
    // The placeholder is drawn by a label of its own rather than by the editing widget, which cuts
    // a long one: it shrinks and wraps to show as much as the field can hold (a current value
    // shown as the placeholder is shown whole).
    m_placeholderLabel = new UILabel(QRectF(), this);
    m_placeholderLabel->setObjectName(QStringLiteral("textFieldPlaceholder"));
    m_placeholderLabel->setTextColor(UIColor(placeholderGrey));
    m_placeholderLabel->setNumberOfLines(0);
    m_placeholderLabel->setAdjustsFontSizeToFitWidth(true);
    setFont(UIFont::systemFontOfSize(17));
    setTextColor(m_textColor);
    connect(m_edit, &QLineEdit::textEdited, this, &UITextField::userChangedText);
    connect(m_edit, &QLineEdit::textChanged, this, &UITextField::layoutField);
    connect(m_edit, &QLineEdit::returnPressed, this, &UITextField::returnPressed);
    layoutField();
}

UITextField::~UITextField() {
    // The editor may lose focus while it is torn down; this field is gone by then.
    m_edit->removeEventFilter(this);
}

void UITextField::setText(const QString& text) {
    m_edit->setText(text);
}

QString UITextField::text() const {
    return m_edit->text();
}

void UITextField::setPlaceholder(const QString& placeholder) {
    m_placeholderLabel->setText(placeholder);
    layoutField();
}

QString UITextField::placeholder() const {
    return m_placeholderLabel->text();
}

void UITextField::setFont(const QFont& font) {
    m_edit->setFont(font);
    m_placeholderLabel->setFont(font);
}

QFont UITextField::font() const {
    return m_edit->font();
}

void UITextField::setTextColor(const UIColor& color) {
    m_textColor = color;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, color.color());
    palette.setColor(QPalette::PlaceholderText, placeholderGrey);
    // The field's own background (UIView) shows through.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
}

void UITextField::setTextAlignment(Qt::Alignment alignment) {
    m_edit->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    m_placeholderLabel->setTextAlignment(alignment & Qt::AlignHorizontal_Mask);
}

void UITextField::setClearButtonMode(ViewMode mode) {
    m_clearButtonMode = mode;
    layoutField();
}

void UITextField::setLeftView(UIView* view) {
    if (m_leftView == view) {
        return;
    }
    if (m_leftView) {
        m_leftView->hide();
        m_leftView->deleteLater();
    }
    m_leftView = view;
    if (view) {
        addSubview(view);
    }
    layoutField();
}

void UITextField::setLeftViewMode(ViewMode mode) {
    m_leftViewMode = mode;
    layoutField();
}

void UITextField::becomeFirstResponder() {
    m_focusWhenShown = !m_edit->isVisible();
    m_edit->setFocus(Qt::OtherFocusReason);
    layoutField();
}

void UITextField::resignFirstResponder() {
    m_focusWhenShown = false;
    m_edit->clearFocus();
    layoutField();
}

bool UITextField::isFirstResponder() const {
    // The window's focus widget, so a field given the keyboard before its screen is shown counts.
    return m_edit->window()->focusWidget() == m_edit;
}

void UITextField::insertText(const QString& text) {
    if (!m_edit->isReadOnly()) {
        m_edit->insert(text); // reported as typing
    }
}

void UITextField::deleteBackward() {
    if (!m_edit->isReadOnly() && (m_edit->hasSelectedText() || m_edit->cursorPosition() > 0)) {
        m_edit->backspace(); // reported as typing
    }
}

bool UITextField::shows(ViewMode mode) const {
    switch (mode) {
    case ViewMode::Never:
        return false;
    case ViewMode::WhileEditing:
        return isFirstResponder();
    case ViewMode::UnlessEditing:
        return !isFirstResponder();
    case ViewMode::Always:
        return true;
    }
    return false;
}

void UITextField::layoutField() {
    const double w = frame().width();
    const double h = frame().height();
    double left = 0;
    if (m_leftView) {
        const bool visible = shows(m_leftViewMode);
        m_leftView->setVisible(visible);
        if (visible) {
            const QSizeF size = m_leftView->frame().size();
            m_leftView->setFrame(QRectF(QPointF(0, (h - size.height()) / 2), size));
            left = size.width();
        }
    }
    const bool clearVisible = shows(m_clearButtonMode) && !m_edit->text().isEmpty();
    m_clearButton->setVisible(clearVisible);
    const double right = clearVisible ? clearButtonWidth : 0;
    m_clearButton->setFrame(QRectF(w - clearButtonWidth, 0, clearButtonWidth, h));
    m_edit->setGeometry(QRectF(left, 0, std::max(0.0, w - left - right), h).toRect());
    // Where the editing widget starts its text, within the field's height.
    m_placeholderLabel->setFrame(
        QRectF(left + placeholderInset, 0, std::max(0.0, w - left - 2 * placeholderInset), h));
    m_placeholderLabel->setVisible(m_edit->text().isEmpty() && !m_placeholderLabel->text().isEmpty());
}

void UITextField::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    if (m_edit) {
        layoutField();
    }
}

bool UITextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress && m_shouldReturn) {
        // The screen's handler takes the return key (a search runs); no one else acts on it. A
        // field without a handler lets it on to the form, whose default button it presses.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            returnPressed();
            return true;
        }
    }
    if (watched == m_edit && event->type() == QEvent::Show && m_focusWhenShown) {
        m_focusWhenShown = false;
        m_edit->setFocus(Qt::OtherFocusReason);
    }
    if (watched == m_edit && event->type() == QEvent::FocusIn &&
        selectsAllOnFocus(*static_cast<QFocusEvent*>(event))) {
        // The line edit selects its whole text when the focus comes by Tab or moves on from a
        // widget that went away (the screen a new one was pushed over), and the first key press
        // then replaces what the field holds. A field here keeps its text and its caret.
        QFocusEvent kept(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(m_edit, &kept);
        return true;
    }
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool handled = UIView::eventFilter(watched, event);
        layoutField();
        return handled;
    }
    return UIView::eventFilter(watched, event);
}

void UITextField::userChangedText() {
    QPointer<UITextField> self(this);
    emit editingChanged();
    if (self) {
        NotificationCenter::defaultCenter().post(TextDidChangeNotification, this);
    }
}

void UITextField::returnPressed() {
    if (m_shouldReturn) {
        // A copy: the handler may replace itself or release the field.
        auto handler = m_shouldReturn;
        handler(this);
    }
}

void UITextField::clearText() {
    if (m_edit->text().isEmpty()) {
        return;
    }
    m_edit->clear();
    userChangedText();
}

} // namespace platform
