/*
 * Builds one menu row at a fixed width and height. The line, icon and label are placed once in the
 * constructor. setContentByTitArray then switches the label between the icon layout and the
 * centred layout for each row.
 */
#include "kit/views/HEMenuTableCell.h"

#include "kit/views/UIColorHex.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using namespace platform;

HEMenuTableCell::HEMenuTableCell(Style style, const QString& reuseIdentifier, double width, double height,
                                 QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_width(width), m_height(height) {
    setFrame(QRectF(0, 0, width, height));
    // Inset 15 on each side and 1 point high.
    m_lineView = new UIView(QRectF(15, 0, width - 30, 1));
    m_lineView->setBackgroundColor(UIColorHex::colorWithHexString(QStringLiteral("#e4e4e4")));
    // The 20-point icon is centred vertically; a 44-point row puts it at y 12.
    m_iconImg = new UIImageView(QRectF(15, (height - 20) / 2, 20, 20));
    m_iconImg->setBackgroundColor(QColor(255, 255, 0));
    // 45 = 15 margin + 20 icon + 10 gap; width − 60 also leaves 15 on the right.
    m_conLabel = new UILabel(QRectF(45, 0, width - 60, height));
    m_conLabel->setTextColor(UIColorHex::colorWithHexString(QStringLiteral("#333333")));
    m_conLabel->setFont(UIFont::systemFontOfSize(14));
    // A 100-point menu cannot hold every title at 14 points; shrinking beats cutting it off.
    m_conLabel->setAdjustsFontSizeToFitWidth(true);
    contentView()->addSubview(m_lineView);
    contentView()->addSubview(m_iconImg);
    contentView()->addSubview(m_conLabel);
}

void HEMenuTableCell::setContentByTitArray(const QStringList& titles, const QStringList& imageNames,
                                           int row) {
    // A row outside titles gives an empty title.
    const QString title = row >= 0 && row < titles.size() ? titles[row] : QString();
    // The layout depends on whether any image names exist, not on this row having one. A row past
    // the end of imageNames keeps the icon shown with an empty image.
    if (!imageNames.isEmpty()) {
        m_iconImg->show();
        // Frames and alignment are set on every call, because a reused cell may have shown the
        // other layout.
        m_conLabel->setFrame(QRectF(45, 0, m_width - 60, m_height));
        m_conLabel->setTextAlignment(Qt::AlignLeft);
        m_iconImg->setImage(row >= 0 && row < imageNames.size() ? UIImage::imageNamed(imageNames[row])
                                                                : QImage());
    } else {
        m_iconImg->hide();
        m_conLabel->setFrame(QRectF(15, 0, m_width - 30, m_height));
        m_conLabel->setTextAlignment(Qt::AlignHCenter);
    }
    m_conLabel->setText(title);
}
