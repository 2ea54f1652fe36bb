/*
 * Draws one image, given directly or made lazily by a pending function that image() runs on first
 * use, and fits it into the view with imageRect() as the content mode says. paintEvent goes
 * through image(), so the first paint is what waits for a pending image.
 */
#include "platform/uikit/UIImageView.h"

#include <QPainter>

namespace platform {

UIImageView::UIImageView(const QRectF& frame, QWidget* parent) : UIView(frame, parent) {
    // Touches pass through to whatever lies under the image.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UIImageView::setImage(const QImage& image) {
    // A direct image drops any pending one, so the pending one never replaces it later.
    m_pending = nullptr;
    m_image = image;
    update();
}

void UIImageView::setPendingImage(std::function<QImage()> take) {
    m_pending = std::move(take);
    m_image = QImage();
    update();
}

QImage UIImageView::image() const {
    if (m_pending) {
        // Cleared first: what `take` runs must not find the image still pending.
        const std::function<QImage()> take = std::move(m_pending);
        m_pending = nullptr;
        m_image = take();
    }
    return m_image;
}

void UIImageView::setContentMode(ContentMode mode) {
    m_mode = mode;
    update();
}

QRectF UIImageView::imageRect(const QSizeF& imageSize, const QSizeF& box, ContentMode mode) {
    if (imageSize.isEmpty() || box.isEmpty()) {
        return QRectF();
    }
    QSizeF size = imageSize;
    switch (mode) {
    case ContentMode::ScaleToFill:
        return QRectF(QPointF(0, 0), box);
    case ContentMode::ScaleAspectFit:
        // For example, a 100×50 image in a 200×200 box becomes 200×100 at y 50; filling instead
        // gives 400×200 at x −100, cut by the clip in paintEvent.
        size = imageSize.scaled(box, Qt::KeepAspectRatio);
        break;
    case ContentMode::ScaleAspectFill:
        size = imageSize.scaled(box, Qt::KeepAspectRatioByExpanding);
        break;
    // Natural size, centred; an image larger than the box gets negative offsets.
    case ContentMode::Center:
        break;
    }
    return QRectF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2, size.width(),
                  size.height());
}

void UIImageView::paintEvent(QPaintEvent* event) {
    UIView::paintEvent(event);
    if (image().isNull()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    // Image pixels, not the image's logical size: a 2x image fills the same rectangle as a 1x one.
    p.drawImage(imageRect(QSizeF(m_image.size()) / m_image.devicePixelRatio(), size(), m_mode), m_image,
                QRectF(m_image.rect()));
}

} // namespace platform
