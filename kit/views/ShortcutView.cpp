/*
 * Lays out six titled buttons in a row. Each button's tag is its index, and a press passes the tag
 * through mainAction to m_completeBlock.
 */
#include "kit/views/ShortcutView.h"

#include "platform/foundation/UIScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"

#include <QPointer>

using namespace platform;

ShortcutView::ShortcutView(const QRectF& frame, QWidget* parent) : UIView(frame, parent) {
    setBackgroundColor(UIColor::colorWithWhite(0.2, 1));
    initMainView();
}

void ShortcutView::initMainView() {
    static const char* const titles[] = {"全选", "反选", "复制", "删除", "更多", "关闭"};
    // Laid out once, from the screen's width: seven 10-point gaps around six equal buttons.
    const double screenWidth = UIScreen::mainScreen().bounds().width();
    // Take a 375-point screen: each button is (375 - 70) / 6 ≈ 50.83 wide, and button i starts at
    // 10 + i × 60.83. A later resize does not re-lay them out.
    const double width = (screenWidth - 70) / 6;
    // This leaves a 10-point margin above and below each button.
    const double height = frame().height() - 20;
    for (int i = 0; i < 6; ++i) {
        auto* button = new UIButton(QRectF(10 + i * (width + 10), 10, width, height));
        button->setTag(i);
        button->setBackgroundColor(UIColor::clearColor());
        button->setTitle(QString::fromUtf8(titles[i]));
        button->setTitleColor(UIColor::whiteColor());
        button->setTitleColor(UIColor::lightGrayColor(), UIButton::Highlighted);
        button->setTitleFont(UIFont::systemFontOfSize(16));
        // Once the button is gone the guard yields null, and mainAction ignores the press.
        QPointer<UIButton> guard(button);
        button->addTarget(this, [this, guard] { mainAction(guard); });
        addSubview(button);
    }
}

UIButton* ShortcutView::buttonAtIndex(int index) const {
    // Only direct children are searched. An index outside 0 to 5 gives nullptr.
    for (UIButton* button : findChildren<UIButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->tag() == index) {
            return button;
        }
    }
    return nullptr;
}

void ShortcutView::mainAction(UIButton* button) {
    if (!button || !m_completeBlock) {
        return;
    }
    // Copied: the block may replace itself (the screen leaves multiple selection).
    const auto block = m_completeBlock;
    block(button->tag());
}

void ShortcutView::optionAction(UIButton* button) {
    mainAction(button);
}
