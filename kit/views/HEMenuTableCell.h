#pragma once

#include "platform/uikit/UITableViewCell.h"

#include <QStringList>

namespace platform {
class UIImageView;
class UILabel;
} // namespace platform

// One row of the pop-up menu: a line at its top, an optional icon and the title.
class HEMenuTableCell : public platform::UITableViewCell {
    Q_OBJECT
public:
    HEMenuTableCell(Style style, const QString& reuseIdentifier, double width, double height,
                    QWidget* parent = nullptr);

    platform::UIView* lineView() const { return m_lineView; }
    platform::UIImageView* iconImg() const { return m_iconImg; }
    platform::UILabel* conLabel() const { return m_conLabel; }
    double cellWidth() const { return m_width; }
    double cellHeight() const { return m_height; }

    // Icons only when image names are given: the icon shows and the title is left-aligned after
    // it; without them the title is centred across the row.
    void setContentByTitArray(const QStringList& titles, const QStringList& imageNames, int row);

private:
    double m_width;
    double m_height;
    platform::UIView* m_lineView = nullptr;
    platform::UIImageView* m_iconImg = nullptr;
    platform::UILabel* m_conLabel = nullptr;
};
