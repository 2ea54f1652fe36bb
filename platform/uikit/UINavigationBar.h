#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <QPointer>

namespace platform {

class UIButton;
class UILabel;
class UINavigationItem;
class UIBarButtonItem;

// The bar on top of a navigation stack: the status strip and a 44-point row with the back button,
// the title and the screen's bar buttons. Its look comes from the app-wide appearance, set once at
// start-up and read by every bar made afterwards.
class UINavigationBar : public UIView {
    Q_OBJECT
public:
    struct Appearance {
        UIColor barTintColor = UIColor::colorWithWhite(0.97);
        QFont titleFont;
        UIColor titleColor = UIColor::blackColor();
        UIColor tintColor = UIColor::systemBlueColor();
    };
    static Appearance& appearance();

    static constexpr double statusBarHeight = 20;
    static constexpr double contentHeight = 44;
    static constexpr double height = statusBarHeight + contentHeight;

    explicit UINavigationBar(QWidget* parent = nullptr);

    // What the bar shows: the top screen's item and title, and the back button's title (empty = no
    // back button).
    void showItem(UINavigationItem* item, const QString& fallbackTitle, const QString& backTitle);
    QString titleText() const;

    UIButton* backButton() const { return m_back; }
    UIButton* leftButton() const { return m_left; }
    UIButton* rightButton() const { return m_right; }

    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    void configure(UIButton* button, UIBarButtonItem* item);
    void layoutBar();

    Appearance m_appearance;
    UILabel* m_title = nullptr;
    UIButton* m_back = nullptr;
    UIButton* m_left = nullptr;
    UIButton* m_right = nullptr;
    QPointer<UIBarButtonItem> m_leftItem;
    QPointer<UIBarButtonItem> m_rightItem;
    std::function<void()> m_backAction;
};

} // namespace platform
