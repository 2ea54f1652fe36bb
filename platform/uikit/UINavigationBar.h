#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <QList>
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
    // The button of the first right item (at the bar's right edge).
    UIButton* rightButton() const { return m_rights.first(); }
    // The buttons of the right items shown now, from the right edge inwards.
    QList<UIButton*> rightButtons() const;

    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    void configure(UIButton* button, UIBarButtonItem* item);
    UIButton* makeButton(const QString& name);
    void addRightButton();
    void layoutBar();

    Appearance m_appearance;
    UILabel* m_title = nullptr;
    UIButton* m_back = nullptr;
    UIButton* m_left = nullptr;
    // One button per right item, made as needed and kept (hidden) when fewer items follow.
    QList<UIButton*> m_rights;
    QPointer<UIBarButtonItem> m_leftItem;
    QList<QPointer<UIBarButtonItem>> m_rightItems;
    std::function<void()> m_backAction;
};

} // namespace platform
