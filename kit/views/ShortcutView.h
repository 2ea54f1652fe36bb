#pragma once

#include "platform/foundation/ContextBound.h"
#include "platform/uikit/UIView.h"

#include <functional>

namespace platform {
class UIButton;
}

// The bar of six buttons the code list shows during multiple selection: "全选", "反选", "复制",
// "删除", "更多", "关闭". A press reports the button's index (0 to 5) to the complete block.
class ShortcutView : public platform::UIView {
    Q_OBJECT
public:
    explicit ShortcutView(const QRectF& frame, QWidget* parent = nullptr);

    // The block gets each press while context lives.
    void setCompleteBlock(const QObject* context, std::function<void(int index)> block) {
        m_completeBlock = platform::boundTo(context, std::move(block));
    }
    const std::function<void(int index)>& completeBlock() const { return m_completeBlock; }

    void mainAction(platform::UIButton* button);
    // Same as mainAction; kept for buttons that report the same way.
    void optionAction(platform::UIButton* button);
    platform::UIButton* buttonAtIndex(int index) const;

private:
    void initMainView();

    std::function<void(int index)> m_completeBlock;
};
