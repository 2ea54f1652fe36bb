#pragma once

#include "platform/uikit/UIView.h"

#include <QImage>
#include <functional>

namespace platform {

// Shows one image, scaled as its content mode says.
class UIImageView : public UIView {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit UIImageView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // An image being made elsewhere (on a worker thread): `take` hands it over, waiting for it if
    // need be, when the view first needs it (its first paint, image()), so the making overlaps
    // whatever comes before.
    void setPendingImage(std::function<QImage()> take);
    QImage image() const;
    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_mode; }

    // Where the image lands inside a box of the given size.
    static QRectF imageRect(const QSizeF& imageSize, const QSizeF& box, ContentMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable QImage m_image;
    mutable std::function<QImage()> m_pending;
    ContentMode m_mode = ContentMode::ScaleToFill;
};

} // namespace platform
