#pragma once

#include "platform/uikit/UIView.h"

#include <QImage>

namespace platform {

// Shows one image, scaled as its content mode says.
class UIImageView : public UIView {
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

    explicit UIImageView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_mode; }

    // Where the image lands inside a box of the given size.
    static QRectF imageRect(const QSizeF& imageSize, const QSizeF& box, ContentMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    ContentMode m_mode = ContentMode::ScaleToFill;
};

} // namespace platform
