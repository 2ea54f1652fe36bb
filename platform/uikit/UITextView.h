#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <QString>

class QPlainTextEdit;

namespace platform {

// A scrolling, editable plain-text area. Typing posts "UITextViewTextDidChangeNotification"
// (object: the view) and emits textDidChange; setting the text from the program does neither,
// as on the phone.
class UITextView : public UIView {
    Q_OBJECT
public:
    static inline const QString TextDidChangeNotification =
        QStringLiteral("UITextViewTextDidChangeNotification");

    explicit UITextView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~UITextView() override;

    virtual void setText(const QString& text);
    // The text as typed or set, character for character (no-break spaces and line separators
    // included); only paragraph ends ("\r\n", "\r", U+2029) come back as "\n".
    QString text() const;
    void setFont(const QFont& font);
    QFont font() const;
    void setTextColor(const UIColor& color);
    UIColor textColor() const { return m_textColor; }
    void setEditable(bool editable);
    bool isEditable() const;

    // Types at the cursor, or deletes the character before it, as the keyboard does.
    void insertText(const QString& text);
    void deleteBackward();

    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    // The editing widget (tests type into it with QTest::keyClicks).
    QPlainTextEdit* textEdit() const { return m_edit; }

signals:
    void textDidChange();

protected:
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    void userChangedText();

    QPlainTextEdit* m_edit = nullptr;
    UIColor m_textColor = UIColor::blackColor();
    bool m_settingText = false;
};

} // namespace platform
