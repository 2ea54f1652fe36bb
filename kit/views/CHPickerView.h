#pragma once

#include "platform/uikit/UIPickerView.h"

#include <optional>

// The date picker's wheel: a platform wheel whose hair lines (its direct subviews less than one
// point high) can be hidden or coloured. Every layout applies both again, since layout may make
// or reset the hair lines. Its separator colour takes the app-wide default of appearance().
class CHPickerView : public platform::UIPickerView {
    Q_OBJECT
public:
    // App-wide defaults for wheels created afterwards.
    struct Appearance {
        void setPickerViewSeparatorColor(const platform::UIColor& color);
    };
    static Appearance appearance();

    explicit CHPickerView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setPickerViewSeparatorHidden(bool hidden);
    bool isPickerViewSeparatorHidden() const { return m_separatorHidden; }
    // nullopt removes the lines' colour.
    void setPickerViewSeparatorColor(const std::optional<platform::UIColor>& color);
    std::optional<platform::UIColor> pickerViewSeparatorColor() const { return m_separatorColor; }

protected:
    void layoutSubviews(const QSizeF& oldSize) override;

private:
    QList<platform::UIView*> hairLines() const;

    bool m_separatorHidden = false;
    std::optional<platform::UIColor> m_separatorColor;
};
