#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <functional>
#include <vector>

namespace platform {

// A button with a title, an image and a background per state; taps call its actions
// (touch up inside).
class UIButton : public UIView {
    Q_OBJECT
public:
    enum State { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };

    explicit UIButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setTitle(const QString& title, State state = Normal);
    QString currentTitle() const;
    void setTitleColor(const UIColor& color, State state = Normal);
    UIColor currentTitleColor() const;
    void setImage(const QImage& image, State state = Normal);
    QImage currentImage() const;
    void setBackgroundImage(const QImage& image, State state = Normal);
    void setTitleFont(const QFont& font);
    QFont titleFont() const { return m_font; }
    // Qt::AlignLeft / AlignHCenter / AlignRight for title and image together.
    void setContentHorizontalAlignment(Qt::Alignment alignment);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHighlighted() const { return m_highlighted; }

    // Adds an action run on every tap, bound to context: once the context is destroyed the action
    // no longer runs. Actions run in the order they were added.
    void addTarget(const QObject* context, std::function<void()> action);
    // Taps the button as a user would (tests, keyboard).
    void sendActionsForTouchUpInside();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int currentState() const;
    template <typename T> T lookup(const QHash<int, T>& table) const;

    QHash<int, QString> m_titles;
    QHash<int, UIColor> m_titleColors;
    QHash<int, QImage> m_images;
    QHash<int, QImage> m_backgrounds;
    QFont m_font;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    QMarginsF m_insets;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    std::vector<std::function<void()>> m_actions;
};

} // namespace platform
