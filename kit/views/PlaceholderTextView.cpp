/*
 * Draws a grey hint label over a text view while it has no text. Set-up registers for text-change
 * notifications and builds the label. Each change, whether typed or made through setText, reaches
 * textViewTextDidChange, which shows the hint only while the text is empty.
 */
#include "kit/views/PlaceholderTextView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

using namespace platform;

PlaceholderTextView::PlaceholderTextView(const QRectF& frame, QWidget* parent) : UITextView(frame, parent) {
    // At this point m_placeholder is still empty, so the label starts with no text.
    awakeFromNib();
}

PlaceholderTextView::~PlaceholderTextView() {
    // The centre also forgets observers that go away; removing here keeps the order obvious.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void PlaceholderTextView::awakeFromNib() {
    // The label's existence marks set-up as done, so a second call adds no second observer or
    // label.
    if (m_placeholderLabel) {
        return;
    }
    NotificationCenter::defaultCenter().addObserver(this, TextDidChangeNotification,
                                                    [this](const Notification& n) {
                                                        // Notifications about other text views are ignored
                                                        // here.
                                                        if (n.object == this) {
                                                            textViewTextDidChange(n);
                                                        }
                                                    });
    m_placeholderColor = UIColor::lightGrayColor();
    // The hint keeps this frame: a later resize of the view does not move it.
    m_placeholderLabel = new UILabel(QRectF(5, 0, frame().width() - 10, 40));
    m_placeholderLabel->setObjectName(QStringLiteral("placeholderLabel"));
    m_placeholderLabel->setFont(UIFont::systemFontOfSize(16));
    m_placeholderLabel->setTextColor(m_placeholderColor);
    m_placeholderLabel->setNumberOfLines(0);
    addSubview(m_placeholderLabel);
    m_placeholderLabel->setText(m_placeholder);
}

void PlaceholderTextView::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    // Before set-up only the value is stored; awakeFromNib puts it on the label.
    if (!m_placeholderLabel) {
        return;
    }
    if (placeholder.isEmpty()) {
        m_placeholderLabel->hide();
    } else {
        // A non-empty placeholder does not show the label itself. Its visibility is set on the
        // next text change.
        m_placeholderLabel->setText(placeholder);
    }
}

void PlaceholderTextView::setText(const QString& text) {
    UITextView::setText(text);
    // Posting here makes setText update the hint the same way typing does.
    NotificationCenter::defaultCenter().post(TextDidChangeNotification, this);
}

void PlaceholderTextView::textViewTextDidChange(const Notification& notification) {
    Q_UNUSED(notification);
    if (!m_placeholderLabel) {
        return;
    }
    // An empty placeholder keeps the hint hidden whatever the text.
    if (m_placeholder.isEmpty()) {
        m_placeholderLabel->hide();
    } else {
        m_placeholderLabel->setVisible(text().isEmpty());
    }
}
