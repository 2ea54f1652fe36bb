#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>

namespace platform {
class UIView;
}

// What a screen shows in place when the data it needs could not be loaded: "加载失败" with the
// reason on a line of its own, which stays after the passing overlay has gone, and a button
// "重新加载" that loads again where the user is. The editors of the service's texts and the
// configuration tab show their failed loads the same way.
class LoadFailedNotice {
public:
    static inline const QString refusedText = QStringLiteral("加载失败");
    static constexpr double lineHeight = 18;

    // The line sits just above the button's frame; both start hidden. retry runs on a tap while
    // context lives.
    LoadFailedNotice(platform::UIView* parent, const QRectF& buttonFrame, const QObject* context,
                     std::function<void()> retry);

    // Shows the line with the reason (the bare "加载失败" when that is the reason) and the button.
    void show(const QString& reason);
    void hide();
    bool isShown() const;

    platform::UILabel* label() const { return m_label; }
    platform::UIButton* button() const { return m_button; }

    // "加载失败：<reason>", or the bare "加载失败" for an empty reason or that text itself.
    static QString lineText(const QString& reason);

private:
    QPointer<platform::UILabel> m_label;
    QPointer<platform::UIButton> m_button;
};
