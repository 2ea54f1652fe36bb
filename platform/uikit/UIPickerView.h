#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <map>
#include <vector>

class QVariantAnimation;

namespace platform {

class UIPickerView;

// Where the wheel gets its columns and rows from.
class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(UIPickerView* pickerView) = 0;
    virtual int numberOfRowsInComponent(UIPickerView* pickerView, int component) = 0;
};

// How rows look and what happens when the user settles on one. Every method is optional.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual double rowHeightForComponent(UIPickerView* pickerView, int component);
    // Zero or less: the columns share the width equally. Asked at every layout of the wheel.
    virtual double widthForComponent(UIPickerView* pickerView, int component);
    // Drawn when viewForRow gives no view.
    virtual QString titleForRow(UIPickerView* pickerView, int row, int component);
    // A new view for the row; the wheel takes it over. nullptr: the title is drawn instead.
    virtual UIView* viewForRow(UIPickerView* pickerView, int row, int component, UIView* reusingView);
    // The user turned the column and it came to rest on row.
    virtual void didSelectRow(UIPickerView* pickerView, int row, int component);
};

// A wheel picker: columns of rows that turn like drums. Rows are virtual: only the handful in
// sight exist as views, so a column of 10,000 rows costs what a column of ten does. The row in the
// middle band is the selected one. Drag a column, use the mouse wheel over it, or the arrow keys
// (left/right choose the column); a released column snaps to the nearest row.
// The data source and the delegate must outlive the wheel (in practice they own it).
class UIPickerView : public UIView {
    Q_OBJECT
public:
    explicit UIPickerView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~UIPickerView() override;

    void setDataSource(UIPickerViewDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(UIPickerViewDelegate* delegate) { m_delegate = delegate; }

    int numberOfComponents() const { return static_cast<int>(m_columns.size()); }
    int numberOfRowsInComponent(int component) const;
    double rowHeightForComponent(int component) const;
    // The column's rectangle in the wheel's coordinates.
    QRectF rectForComponent(int component) const;
    // The width the columns share: the wheel's, less its side insets and the spacing between
    // columns. A delegate whose widths add up to it fills the wheel.
    double widthForColumns() const;

    // Asks the data source again; selections are kept where they still fit.
    void reloadAllComponents();

    // Turns the column to row (clamped to its rows). The delegate is not told: only the user's
    // turns are reported.
    void selectRow(int row, int component, bool animated);
    // -1 for a column without rows or a column that does not exist.
    int selectedRowInComponent(int component) const;
    // The view the wheel shows for a row in sight, or nullptr.
    UIView* viewForRow(int row, int component) const;

    // Font and colour of drawn titles (rows without a view of their own).
    void setTitleFont(const QFont& font);
    void setTitleColor(const UIColor& color);

    // The two hair lines that frame the middle band.
    QList<UIView*> separatorLines() const { return {m_topLine, m_bottomLine}; }

protected:
    void layoutSubviews(const QSizeF& oldSize) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct RowView {
        QPointer<UIView> view;
        QPixmap pixmap;
    };
    struct Column {
        int rows = 0;
        double rowHeight = 32;
        double requestedWidth = 0;
        QRectF rect;
        double offset = 0; // the row (fractional while turning) in the middle of the band
        int selected = -1;
        std::map<int, RowView> views;
        QVariantAnimation* animation = nullptr;
        QMetaObject::Connection finished;
    };

    void loadColumn(int component, bool keepSelection);
    void layoutColumns();
    void layoutLines();
    void setOffset(int component, double offset);
    void refreshRowViews(int component);
    void clearRowViews(Column& column);
    void turnTo(int component, int row, bool animated, bool fromUser);
    int componentAt(double x) const;
    double radius() const;
    // Row under a point of the wheel, following the drum's curvature.
    int rowAt(int component, double y) const;

    UIPickerViewDataSource* m_dataSource = nullptr;
    UIPickerViewDelegate* m_delegate = nullptr;
    std::vector<Column> m_columns;
    UIView* m_topLine = nullptr;
    UIView* m_bottomLine = nullptr;
    QFont m_titleFont;
    UIColor m_titleColor = UIColor::blackColor();

    int m_dragComponent = -1;
    double m_dragStartY = 0;
    double m_dragStartOffset = 0;
    bool m_dragMoved = false;
    int m_focusComponent = 0;
    double m_wheelRemainder = 0;
};

} // namespace platform
