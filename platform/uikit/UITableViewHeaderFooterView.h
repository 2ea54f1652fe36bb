#pragma once

#include "platform/uikit/UIView.h"

namespace platform {

class UILabel;

// The header a table shows for a section whose data source gives a title and whose delegate gives
// no view of its own: in a plain table a light grey band with the title in dark semibold type, in
// a grouped table the title in small grey type above the rows, on the table's own background.
class UITableViewHeaderFooterView : public UIView {
    Q_OBJECT
public:
    enum class Look { Plain, Grouped };

    UITableViewHeaderFooterView(Look look, const QString& title, QWidget* parent = nullptr);

    UILabel* textLabel() const { return m_textLabel; }
    Look look() const { return m_look; }

protected:
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    void layoutLabel();

    Look m_look;
    UILabel* m_textLabel = nullptr;
};

} // namespace platform
