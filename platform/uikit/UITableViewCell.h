#pragma once

#include "platform/uikit/UIView.h"

#include <QMarginsF>
#include <QPointer>
#include <QString>

namespace platform {

class UILabel;
class UIImageView;
class UITableView;

// One row of a table. Subclasses put their views in contentView(); the built-in styles place a
// title, a detail text and an image. While the table edits with multiple selection the content
// moves right to make room for the selection mark.
class UITableViewCell : public UIView {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class SelectionStyle { None, Default };
    enum class AccessoryType { None, DisclosureIndicator, Checkmark };

    explicit UITableViewCell(Style style = Style::Default, const QString& reuseIdentifier = QString(),
                             QWidget* parent = nullptr);
    ~UITableViewCell() override;

    Style style() const { return m_style; }
    QString reuseIdentifier() const { return m_reuseIdentifier; }

    UIView* contentView() const { return m_contentView; }
    // Made on first use, like the platform's.
    UILabel* textLabel();
    UILabel* detailTextLabel();
    UIImageView* imageView();

    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setAccessoryType(AccessoryType type);
    AccessoryType accessoryType() const { return m_accessoryType; }
    // A view at the right of the row (a switch), vertically centred at its own size, in place of
    // the accessory type's symbol. The cell owns it; another view or nullptr releases the old one.
    void setAccessoryView(UIView* view);
    UIView* accessoryView() const { return m_accessoryView; }
    // Colour of the selection mark and the check mark.
    void setTintColor(const UIColor& color);
    UIColor tintColor() const { return m_tintColor; }
    void setSeparatorInset(const QMarginsF& inset);

    // Shown behind the content of a selected row while the table edits with multiple selection.
    void setMultipleSelectionBackgroundView(UIView* view);
    UIView* multipleSelectionBackgroundView() const { return m_multipleSelectionBackgroundView; }

    virtual void setSelected(bool selected, bool animated);
    bool isSelected() const { return m_selected; }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    // Editing with the selection mark (multiple selection).
    virtual void setEditing(bool editing, bool animated);
    bool isEditing() const { return m_editing; }

    // Called when the table hands the cell out again; resets what a row may have changed.
    virtual void prepareForReuse();

    // Width given up to the selection mark while editing.
    static constexpr double editingIndent = 38.0;
    // The width of a value-1 row's detail text in a content view of the given width (no image).
    static double value1DetailWidth(double contentWidth);

protected:
    void layoutSubviews(const QSizeF& oldSize) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Places the style's labels and image in the content view.
    virtual void layoutContent();

private:
    friend class UITableView;
    void applyBackgrounds(bool animated);
    void relayout();
    void setShowsSeparator(bool shows);
    void paintDecorations(QWidget* on);

    Style m_style;
    QString m_reuseIdentifier;
    UIView* m_contentView = nullptr;
    UILabel* m_textLabel = nullptr;
    UILabel* m_detailTextLabel = nullptr;
    UIImageView* m_imageView = nullptr;
    QPointer<UIView> m_accessoryView;
    QPointer<UIView> m_selectedBackgroundView;
    QPointer<UIView> m_multipleSelectionBackgroundView;
    UIView* m_defaultSelectedBackground = nullptr;
    // Separator, selection mark and accessory, drawn above the backgrounds.
    UIView* m_decorView = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyle::Default;
    AccessoryType m_accessoryType = AccessoryType::None;
    UIColor m_tintColor = UIColor::systemBlueColor();
    QMarginsF m_separatorInset{15, 0, 0, 0};
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_showsSeparator = true;
    quint64 m_selectionGeneration = 0;
};

} // namespace platform
