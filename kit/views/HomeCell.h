#pragma once

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UILabel;
}

// The cell of one code in the code list and the search results: the code, its end time and its
// state on one 40-point row. The screen sets the texts and colours; long texts shrink to fit, and
// where even the smallest readable size is not enough only the part the screen marks (the group
// name) is cut. In multiple selection the mark is red and a selected row keeps its white
// background.
class HomeCell : public platform::UITableViewCell {
    Q_OBJECT
public:
    explicit HomeCell(Style style = Style::Default, const QString& reuseIdentifier = QString(),
                      QWidget* parent = nullptr);

    platform::UILabel* tallyLbl() const { return m_tallyLbl; }
    platform::UILabel* endtimeLbl() const { return m_endtimeLbl; }
    platform::UILabel* stateLbl() const { return m_stateLbl; }

    void setSelected(bool selected, bool animated) override;

    static constexpr double endtimeWidth = 118;
    static constexpr double stateWidth = 34;

protected:
    // The set-up after the cell's labels exist (what loading its interface file would do).
    void awakeFromNib();
    void layoutContent() override;

private:
    platform::UILabel* m_tallyLbl = nullptr;
    platform::UILabel* m_endtimeLbl = nullptr;
    platform::UILabel* m_stateLbl = nullptr;
};
