#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <QPointer>
#include <QString>
#include <functional>

class QLineEdit;

namespace platform {

class UIButton;
class UILabel;

// A one-line editable text field with a placeholder, a clear button, a view at its left and a
// return key that asks the screen what to do. Typing posts "UITextFieldTextDidChangeNotification"
// (object: the field) and emits editingChanged; setting the text from the program does neither,
// as on the phone. The text comes back exactly as typed or set, up to any length.
class UITextField : public UIView {
    Q_OBJECT
public:
    enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
    // Desktop keyboards have one return key; the type is kept for the screens that set it.
    enum class ReturnKeyType { Default, Go, Search, Send, Done, Next };
    // Answers whether the return key should do its default; a one-line field has no default of its
    // own, so screens act in the handler (search, end editing) and answer true.
    using ShouldReturnHandler = std::function<bool(UITextField* textField)>;

    static inline const QString TextDidChangeNotification =
        QStringLiteral("UITextFieldTextDidChangeNotification");

    explicit UITextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~UITextField() override;

    void setText(const QString& text);
    QString text() const;
    // Shown in light grey while the field is empty, also while it is being edited; a long one
    // shrinks (not below the labels' readable size) and wraps within the field's height.
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const;
    void setFont(const QFont& font);
    QFont font() const;
    void setTextColor(const UIColor& color);
    UIColor textColor() const { return m_textColor; }
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    void setTextAlignment(Qt::Alignment alignment);

    // A round grey button at the right edge that empties the field (never shown on an empty field).
    void setClearButtonMode(ViewMode mode);
    // A view at the left edge, vertically centred, at its own size; the text starts after it. The
    // field owns it; another view or nullptr releases the old one.
    void setLeftView(UIView* view);
    UIView* leftView() const { return m_leftView; }
    void setLeftViewMode(ViewMode mode);
    void setReturnKeyType(ReturnKeyType type) { m_returnKeyType = type; }

    // Called when the return key is pressed while the field edits (textFieldShouldReturn).
    void setTextFieldShouldReturn(ShouldReturnHandler handler) { m_shouldReturn = std::move(handler); }

    // The field takes the keyboard; in a window not yet active it takes it once the window is.
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return isFirstResponder(); }

    // Types at the cursor, or deletes the character before it, as the keyboard does.
    void insertText(const QString& text);
    void deleteBackward();

    // The editing widget and the clear button (tests type into the one and tap the other).
    QLineEdit* lineEdit() const { return m_edit; }
    UIButton* clearButton() const { return m_clearButton; }

signals:
    void editingChanged();

protected:
    void layoutSubviews(const QSizeF& oldSize) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutField();
    bool shows(ViewMode mode) const;
    void userChangedText();
    void returnPressed();
    void clearText();

    QLineEdit* m_edit = nullptr;
    UIButton* m_clearButton = nullptr;
    UILabel* m_placeholderLabel = nullptr;
    QPointer<UIView> m_leftView;
    ViewMode m_clearButtonMode = ViewMode::Never;
    ViewMode m_leftViewMode = ViewMode::Never;
    ReturnKeyType m_returnKeyType = ReturnKeyType::Default;
    UIColor m_textColor = UIColor::blackColor();
    ShouldReturnHandler m_shouldReturn;
    // Asked for the keyboard before the field was on screen: Qt drops focus given to a widget
    // that is later moved into another window, so it is given again when the field is shown.
    bool m_focusWhenShown = false;
};

} // namespace platform
