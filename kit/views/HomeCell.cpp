#include "kit/views/HomeCell.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <QFontMetricsF>
#include <cmath>

using namespace platform;

namespace {
constexpr double sideMargin = 10;
constexpr double gap = 6;
} // namespace

HomeCell::HomeCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    setFrame(QRectF(0, 0, 375, 40));
    m_tallyLbl = new UILabel(QRectF());
    m_tallyLbl->setObjectName(QStringLiteral("tallyLbl"));
    m_tallyLbl->setFont(UIFont::systemFontOfSize(15));
    m_endtimeLbl = new UILabel(QRectF());
    m_endtimeLbl->setObjectName(QStringLiteral("endtimeLbl"));
    m_endtimeLbl->setFont(UIFont::systemFontOfSize(13));
    m_endtimeLbl->setTextColor(UIColor::darkGrayColor());
    m_endtimeLbl->setTextAlignment(Qt::AlignHCenter);
    m_stateLbl = new UILabel(QRectF());
    m_stateLbl->setObjectName(QStringLiteral("stateLbl"));
    m_stateLbl->setFont(UIFont::systemFontOfSize(13));
    m_stateLbl->setTextAlignment(Qt::AlignRight);
    contentView()->addSubview(m_tallyLbl);
    contentView()->addSubview(m_endtimeLbl);
    contentView()->addSubview(m_stateLbl);
    // The code takes the room the end time leaves, so it follows the end time's text.
    connect(m_endtimeLbl, &UILabel::textChanged, this, [this] { layoutContent(); });
    layoutContent();
    awakeFromNib();
}

void HomeCell::awakeFromNib() {
    m_tallyLbl->setAdjustsFontSizeToFitWidth(true);
    m_endtimeLbl->setAdjustsFontSizeToFitWidth(true);
    m_stateLbl->setAdjustsFontSizeToFitWidth(true);
    setTintColor(UIColor::redColor());
    setMultipleSelectionBackgroundView(new UIView(QRectF()));
}

void HomeCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
}

void HomeCell::layoutContent() {
    UITableViewCell::layoutContent();
    if (!m_tallyLbl) {
        return;
    }
    // The state keeps a fixed column on the right; the end time takes what its text needs (up to
    // its column) and the code takes the rest of the row, up to the state when there is no end
    // time. In multiple selection (a narrower content view) it is the code that gives way.
    const double w = contentView()->frame().width();
    const double h = contentView()->frame().height();
    const double stateX = w - sideMargin - stateWidth;
    const QString endtime = m_endtimeLbl->text();
    const double endtimeW =
        endtime.isEmpty()
            ? 0
            : std::min(endtimeWidth,
                       std::ceil(QFontMetricsF(m_endtimeLbl->font()).horizontalAdvance(endtime)));
    const double endtimeX = endtime.isEmpty() ? stateX : stateX - gap - endtimeW;
    m_stateLbl->setFrame(QRectF(stateX, 0, stateWidth, h));
    m_endtimeLbl->setFrame(QRectF(endtimeX, 0, endtimeW, h));
    m_tallyLbl->setFrame(QRectF(sideMargin, 0, qMax(0.0, endtimeX - gap - sideMargin), h));
}
