#pragma once

#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UIView.h"

#include <QString>
#include <functional>

namespace platform {

// A row of boxes, one per digit, for a short code. With the number pad only digits are taken.
// When the text reaches the maximum length the view closes the keyboard and calls its completion
// with the text. A view that ignores touches ignores typing too.
class DigitCodeInputView : public UIView {
    Q_OBJECT
public:
    enum class KeyboardType { Default, NumberPad };

    explicit DigitCodeInputView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setMaxLength(int length);
    int maxLength() const { return m_maxLength; }
    void setKeyboardType(KeyboardType type) { m_keyboard = type; }
    KeyboardType keyboardType() const { return m_keyboard; }
    // Lays out one box per digit; call after the length is set.
    void build();
    int boxCount() const { return m_boxes; }
    // Called with the code once every box is filled, while `context` lives.
    void setCompletion(const QObject* context, std::function<void(const QString&)> completion) {
        m_completion = boundTo(context, std::move(completion));
    }

    QString text() const { return m_text; }
    // Typing, as the keyboard delivers it (tests type through here or through key events).
    void insertText(const QString& text);
    void deleteBackward();
    void clear();

    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const { return hasFocus(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool acceptsInput() const;
    QRectF boxRect(int index) const;

    int m_maxLength = 4;
    int m_boxes = 0;
    KeyboardType m_keyboard = KeyboardType::Default;
    QString m_text;
    std::function<void(const QString&)> m_completion;
};

} // namespace platform
