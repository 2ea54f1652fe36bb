/*
 * Lets the picker wheel hide or colour its hair lines. Appearance stores one colour app-wide under
 * the class name. The constructor reads that colour, so only wheels created after it is set pick
 * it up. Each setter stores its value and applies it to the hair lines found at that moment.
 * hairLines searches again on every call.
 */
#include "kit/views/CHPickerView.h"

#include "platform/uikit/UIAppearance.h"

using platform::UIAppearance;
using platform::UIColor;
using platform::UIView;

namespace {
const QString kPickerClassName = QStringLiteral("CHPickerView");
const QString kSeparatorColor = QStringLiteral("pickerViewSeparatorColor");
} // namespace

void CHPickerView::Appearance::setPickerViewSeparatorColor(const UIColor& color) {
    UIAppearance::setValue(kPickerClassName, kSeparatorColor, color.color());
}

CHPickerView::Appearance CHPickerView::appearance() {
    return {};
}

CHPickerView::CHPickerView(const QRectF& frame, QWidget* parent) : UIPickerView(frame, parent) {
    // Without a stored appearance value, m_separatorColor stays nullopt.
    if (const auto color = UIAppearance::value(kPickerClassName, kSeparatorColor)) {
        m_separatorColor = UIColor(color->value<QColor>());
    }
    // Applies the defaults to the lines the base constructor has already made.
    setPickerViewSeparatorHidden(m_separatorHidden);
    setPickerViewSeparatorColor(m_separatorColor);
}

QList<UIView*> CHPickerView::hairLines() const {
    QList<UIView*> lines;
    for (QObject* child : children()) {
        auto* view = qobject_cast<UIView*>(child);
        if (view && view->bounds().height() < 1) {
            lines.append(view);
        }
    }
    return lines;
}

void CHPickerView::setPickerViewSeparatorHidden(bool hidden) {
    m_separatorHidden = hidden;
    for (UIView* line : hairLines()) {
        line->setVisible(!hidden);
    }
}

void CHPickerView::setPickerViewSeparatorColor(const std::optional<UIColor>& color) {
    m_separatorColor = color;
    for (UIView* line : hairLines()) {
        // nullopt paints the lines clear instead of leaving their old colour.
        line->setBackgroundColor(color.value_or(UIColor::clearColor()));
    }
}

void CHPickerView::layoutSubviews(const QSizeF& oldSize) {
    // The base layout runs first, and the stored state is applied after it, so the base layout
    // cannot overwrite it.
    UIPickerView::layoutSubviews(oldSize);
    setPickerViewSeparatorHidden(m_separatorHidden);
    setPickerViewSeparatorColor(m_separatorColor);
}
