#pragma once

#include "platform/uikit/UIColor.h"

#include <QRectF>
#include <QWidget>

namespace platform {

// A view with an absolute frame in its superview, like the phone platform's views. Subviews follow
// their superview's size changes through their autoresizing mask.
class UIView : public QWidget {
    Q_OBJECT
public:
    enum AutoresizingMask {
        None = 0,
        FlexibleLeftMargin = 1 << 0,
        FlexibleWidth = 1 << 1,
        FlexibleRightMargin = 1 << 2,
        FlexibleTopMargin = 1 << 3,
        FlexibleHeight = 1 << 4,
        FlexibleBottomMargin = 1 << 5,
    };

    explicit UIView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~UIView() override;

    void setFrame(const QRectF& frame);
    QRectF frame() const { return m_frame; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_frame.size()); }
    QPointF center() const { return m_frame.center(); }

    // Adds a view (or any widget) as the topmost subview and shows it.
    void addSubview(QWidget* view);
    void insertSubviewBelow(QWidget* view, QWidget* sibling);
    // Detaches the view from its superview and releases it.
    void removeFromSuperview();

    void setBackgroundColor(const UIColor& color);
    UIColor backgroundColor() const { return m_backgroundColor; }
    void setCornerRadius(double radius);
    double cornerRadius() const { return m_cornerRadius; }
    void setBorder(double width, const UIColor& color);
    double borderWidth() const { return m_borderWidth; }
    UIColor borderColor() const { return m_borderColor; }
    void setAlpha(double alpha);
    double alpha() const { return m_alpha; }
    // Clipping with a corner radius also rounds the subviews.
    void setClipsToBounds(bool clips);
    bool clipsToBounds() const { return m_clipsToBounds; }

    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_userInteraction; }

    void setAutoresizingMask(int mask) { m_autoresizing = mask; }

    void setTag(int tag) { m_tag = tag; }
    int tag() const { return m_tag; }
    UIView* viewWithTag(int tag);

    // Ends editing in this view and its subviews (closes the keyboard).
    void endEditing();

protected:
    // Lays out subviews after a size change; the base applies the autoresizing masks.
    virtual void layoutSubviews(const QSizeF& oldSize);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void applyCornerMask();

    QRectF m_frame;
    UIColor m_backgroundColor;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    UIColor m_borderColor;
    double m_alpha = 1.0;
    bool m_clipsToBounds = false;
    bool m_userInteraction = true;
    bool m_settingFrame = false;
    int m_autoresizing = None;
    int m_tag = 0;
};

} // namespace platform
