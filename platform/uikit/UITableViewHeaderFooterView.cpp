/*
 * Builds a section header with one title label whose font, colour and background depend on the
 * look, and keeps that label's frame in step with the header's size. A plain header fills its
 * height with the label. A grouped header keeps one fitted line near its bottom edge.
 */
#include "platform/uikit/UITableViewHeaderFooterView.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

namespace platform {
namespace {
// Left and right margin of the title; the bottom gap below applies only to grouped headers.
constexpr double sideInset = 15;
constexpr double groupedBottomInset = 7;
} // namespace

UITableViewHeaderFooterView::UITableViewHeaderFooterView(Look look, const QString& title, QWidget* parent)
    : UIView(QRectF(0, 0, 320, 28), parent), m_look(look) {
    setObjectName(QStringLiteral("tableSectionHeader"));
    m_textLabel = new UILabel(QRectF());
    m_textLabel->setObjectName(QStringLiteral("tableSectionHeaderTitle"));
    if (look == Look::Plain) {
        setBackgroundColor(QColor(247, 247, 247));
        m_textLabel->setFont(UIFont::systemFontOfSize(15, QFont::DemiBold));
        m_textLabel->setTextColor(UIColor::colorWithWhite(0.2));
    } else {
        m_textLabel->setFont(UIFont::systemFontOfSize(13));
        m_textLabel->setTextColor(QColor(109, 109, 114));
    }
    m_textLabel->setText(title);
    addSubview(m_textLabel);
    // A header reacts to nothing; touches go to the table under it.
    setUserInteractionEnabled(false);
    layoutLabel();
}

void UITableViewHeaderFooterView::layoutSubviews(const QSizeF& oldSize) {
    UIView::layoutSubviews(oldSize);
    // Lays out only once the label exists.
    if (m_textLabel) {
        layoutLabel();
    }
}

void UITableViewHeaderFooterView::layoutLabel() {
    // Example: a 320-wide header gives a 290-wide label, never below zero.
    const double w = std::max(0.0, frame().width() - 2 * sideInset);
    const double h = frame().height();
    if (m_look == Look::Plain) {
        m_textLabel->setFrame(QRectF(sideInset, 0, w, h));
        return;
    }
    // Grouped titles sit just above the rows, however tall the header is.
    const double lineHeight = std::min(h, m_textLabel->sizeThatFits(QSizeF(w, 0)).height());
    m_textLabel->setFrame(
        QRectF(sideInset, std::max(0.0, h - groupedBottomInset - lineHeight), w, lineHeight));
}

} // namespace platform
