#pragma once

#include "platform/uikit/UITextView.h"

#include <QFont>

namespace platform {
class UILabel;
struct Notification;
} // namespace platform

// A text view that shows a grey hint while it is empty. Text set by the program updates the
// hint just as typing does.
class PlaceholderTextView : public platform::UITextView {
    Q_OBJECT
public:
    explicit PlaceholderTextView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~PlaceholderTextView() override;

    // The set-up of a view loaded from an interface file; the constructor runs it, and it runs once.
    void awakeFromNib();

    void setPlaceholder(const QString& placeholder);
    QString placeholder() const { return m_placeholder; }
    // Stored only: the hint keeps the colour and font it got at set-up.
    void setPlaceholderColor(const platform::UIColor& color) { m_placeholderColor = color; }
    platform::UIColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderFont(const QFont& font) { m_placeholderFont = font; }
    QFont placeholderFont() const { return m_placeholderFont; }

    void setText(const QString& text) override;
    void textViewTextDidChange(const platform::Notification& notification);

private:
    QString m_placeholder;
    platform::UIColor m_placeholderColor;
    QFont m_placeholderFont;
    platform::UILabel* m_placeholderLabel = nullptr;
};
