/*
 * Places a red message label one line above the retry button, at the same left edge and width.
 * Both are added to the parent and start hidden. show sets the message and reveals both views,
 * hide hides both, and isShown follows the button alone.
 */
#include "kit/views/LoadFailedNotice.h"

#include "kit/views/FormButton.h"
#include "platform/uikit/UIFont.h"

using namespace platform;

LoadFailedNotice::LoadFailedNotice(UIView* parent, const QRectF& buttonFrame, const QObject* context,
                                   std::function<void()> retry) {
    m_label = new UILabel(
        QRectF(buttonFrame.left(), buttonFrame.top() - lineHeight, buttonFrame.width(), lineHeight));
    m_label->setObjectName(QStringLiteral("loadFailedLbl"));
    m_label->setFont(UIFont::systemFontOfSize(12));
    m_label->setAdjustsFontSizeToFitWidth(true);
    m_label->setTextColor(UIColor::colorWithRed(0.85, 0.2, 0.2));
    m_label->setAutoresizingMask(UIView::FlexibleWidth);
    parent->addSubview(m_label);
    m_button = FormButton::make(buttonFrame, QStringLiteral("重新加载"), UIFont::systemFontOfSize(17));
    m_button->setObjectName(QStringLiteral("retryButton"));
    // Pressing the button runs retry, with context given to the button's addTarget.
    m_button->addTarget(context, std::move(retry));
    parent->addSubview(m_button);
    hide();
}

QString LoadFailedNotice::lineText(const QString& reason) {
    // An empty reason, or one equal to refusedText, gives refusedText alone so it is never
    // doubled. Any other reason "x" gives refusedText + "：x".
    return reason.isEmpty() || reason == refusedText ? refusedText
                                                     : refusedText + QStringLiteral("：") + reason;
}

void LoadFailedNotice::show(const QString& reason) {
    if (m_label) {
        m_label->setText(lineText(reason));
        m_label->setHidden(false);
    }
    if (m_button) {
        m_button->setHidden(false);
    }
}

void LoadFailedNotice::hide() {
    if (m_label) {
        m_label->setHidden(true);
    }
    if (m_button) {
        m_button->setHidden(true);
    }
}

bool LoadFailedNotice::isShown() const {
    // A null button counts as not shown, and the label's visibility is not consulted.
    return m_button && !m_button->isHidden();
}
