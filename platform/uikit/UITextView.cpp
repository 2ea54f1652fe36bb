#include "platform/uikit/UITextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIFont.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace platform {

UITextView::UITextView(const QRectF& frame, QWidget* parent) : UIView(frame, parent) {
    setBackgroundColor(UIColor::whiteColor());
    m_edit = new QPlainTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    // Tab moves to the next field, as in every desktop form; a tab character typed into a notice
    // would be saved with it.
    m_edit->setTabChangesFocus(true);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // phones show no scroll bar widget
    m_edit->setAttribute(Qt::WA_TranslucentBackground);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // The first line sits 8 points down and 5 in, where the phone's text views put it.
    m_edit->document()->setDocumentMargin(0);
    m_edit->setGeometry(rect().adjusted(5, 8, -5, -8));
    setFont(UIFont::systemFontOfSize(12));
    connect(m_edit, &QPlainTextEdit::textChanged, this, &UITextView::userChangedText);
}

UITextView::~UITextView() = default;

void UITextView::setText(const QString& text) {
    m_settingText = true;
    m_edit->setPlainText(text);
    m_settingText = false;
}

QString UITextView::text() const {
    // toPlainText() turns no-break spaces into blanks and line separators into line breaks; the
    // blocks' own text keeps every character. Only the breaks between paragraphs become "\n".
    QString text;
    for (QTextBlock block = m_edit->document()->begin(); block.isValid(); block = block.next()) {
        if (block != m_edit->document()->begin()) {
            text += QLatin1Char('\n');
        }
        text += block.text();
    }
    return text;
}

void UITextView::setFont(const QFont& font) {
    m_edit->setFont(font);
}

QFont UITextView::font() const {
    return m_edit->font();
}

void UITextView::setTextColor(const UIColor& color) {
    m_textColor = color;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, color.color());
    m_edit->setPalette(palette);
}

void UITextView::setEditable(bool editable) {
    m_edit->setReadOnly(!editable);
}

bool UITextView::isEditable() const {
    return !m_edit->isReadOnly();
}

void UITextView::insertText(const QString& text) {
    if (!isEditable()) {
        return;
    }
    m_edit->insertPlainText(text);
}

void UITextView::deleteBackward() {
    if (!isEditable()) {
        return;
    }
    QTextCursor cursor = m_edit->textCursor();
    cursor.deletePreviousChar();
    m_edit->setTextCursor(cursor);
}

void UITextView::becomeFirstResponder() {
    m_edit->setFocus(Qt::OtherFocusReason);
}

void UITextView::resignFirstResponder() {
    m_edit->clearFocus();
}

bool UITextView::isFirstResponder() const {
    return m_edit->hasFocus();
}

void UITextView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    if (m_edit) {
        m_edit->setGeometry(rect().adjusted(5, 8, -5, -8));
    }
}

void UITextView::userChangedText() {
    if (m_settingText) {
        return;
    }
    QPointer<UITextView> self(this);
    emit textDidChange();
    if (self) {
        NotificationCenter::defaultCenter().post(TextDidChangeNotification, this);
    }
}

} // namespace platform
