// Draws the app's own images and its short alert sound. Run by make_resources.sh; the generated
// files are committed, so the build never runs this.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Output root taken from the command line. Both save() and makeSound() write beneath it.
QString outDir;

QFont cjkFont(int pixelSize, QFont::Weight weight) {
    QFont f;
    // Qt tries the families in order, so the second family is used when the first is missing.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    // Pixel sizes, not point sizes, keep the text the same size in pixels whatever the screen's
    // DPI.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

void save(const QImage& image, const QString& name, const char* format, int quality = -1) {
    const QString path = outDir + QStringLiteral("/images/") + name;
    // Any failed write ends the run with status 1, so a partial set never passes silently. A
    // quality of -1 leaves the format's default.
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Soft light discs scattered over a picture, the same every run.
void bokeh(QPainter& p, const QSize& size, quint32 seed, int count, const QColor& tint) {
    // A fixed seed gives the same discs each run, so the regenerated files do not change. Radii
    // fall in 40..259 and alphas in 20..69.
    QRandomGenerator rng(seed);
    for (int i = 0; i < count; ++i) {
        const double r = 40 + rng.bounded(220);
        const QPointF c(rng.bounded(size.width()), rng.bounded(size.height()));
        QRadialGradient g(c, r);
        QColor inner = tint;
        inner.setAlpha(20 + rng.bounded(50));
        QColor outer = tint;
        outer.setAlpha(0);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

// A shield with a key hole: the emblem of the start screen.
void emblem(QPainter& p, const QPointF& centre, double size) {
    // The outline is traced from the top point, round the right shoulder and side to the bottom
    // point, then back up the left side. For size 170, the shield is 170 wide and about 200.6
    // tall.
    QPainterPath shield;
    const double w = size, h = size * 1.18;
    const QPointF top(centre.x(), centre.y() - h / 2);
    shield.moveTo(top);
    shield.cubicTo(centre.x() + w * 0.25, top.y() + h * 0.08, centre.x() + w * 0.5, top.y() + h * 0.08,
                   centre.x() + w * 0.5, top.y() + h * 0.12);
    shield.lineTo(centre.x() + w * 0.5, centre.y() + h * 0.05);
    shield.cubicTo(centre.x() + w * 0.5, centre.y() + h * 0.3, centre.x() + w * 0.2, centre.y() + h * 0.42,
                   centre.x(), centre.y() + h / 2);
    shield.cubicTo(centre.x() - w * 0.2, centre.y() + h * 0.42, centre.x() - w * 0.5, centre.y() + h * 0.3,
                   centre.x() - w * 0.5, centre.y() + h * 0.05);
    shield.lineTo(centre.x() - w * 0.5, top.y() + h * 0.12);
    shield.cubicTo(centre.x() - w * 0.5, top.y() + h * 0.08, centre.x() - w * 0.25, top.y() + h * 0.08,
                   top.x(), top.y());
    QLinearGradient fill(top, QPointF(centre.x(), centre.y() + h / 2));
    fill.setColorAt(0, QColor(255, 255, 255, 235));
    fill.setColorAt(1, QColor(210, 228, 255, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shield);
    // Key hole.
    p.setBrush(QColor(36, 84, 170));
    // Key hole: a circle of radius 0.12·w set a little above the centre, above a trapezoid slot
    // that widens downward.
    p.drawEllipse(QPointF(centre.x(), centre.y() - h * 0.06), w * 0.12, w * 0.12);
    QPainterPath slot;
    slot.moveTo(centre.x() - w * 0.05, centre.y() - h * 0.04);
    slot.lineTo(centre.x() + w * 0.05, centre.y() - h * 0.04);
    slot.lineTo(centre.x() + w * 0.08, centre.y() + h * 0.2);
    slot.lineTo(centre.x() - w * 0.08, centre.y() + h * 0.2);
    slot.closeSubpath();
    p.drawPath(slot);
}

void makeRoot() {
    const QSize size(750, 1334);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width() * 0.4, size.height());
    sky.setColorAt(0, QColor(64, 140, 255));
    sky.setColorAt(0.55, QColor(44, 92, 214));
    sky.setColorAt(1, QColor(30, 46, 128));
    p.fillRect(image.rect(), sky);
    bokeh(p, size, 7, 26, QColor(190, 225, 255));
    // Gentle waves across the lower third.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        // The three wave bands start at 74%, 81% and 88% of the height, which is about y 987, 1081
        // and 1174. Their alphas are 22, 32 and 42, and because they overlap, the bottom gets
        // lighter.
        const double base = size.height() * (0.74 + 0.07 * i);
        wave.moveTo(0, base);
        wave.cubicTo(size.width() * 0.3, base - 70 + 20 * i, size.width() * 0.6, base + 60, size.width(),
                     base - 30);
        wave.lineTo(size.width(), size.height());
        wave.lineTo(0, size.height());
        wave.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 22 + 10 * i));
        p.drawPath(wave);
    }
    // The emblem sits at 36% of the height, above two text lines centred in bands from 47% of the
    // height.
    emblem(p, QPointF(size.width() / 2.0, size.height() * 0.36), 170);
    p.setPen(Qt::white);
    // The first line is in large bold type, the second smaller and semi-transparent, 84 px lower.
    p.setFont(cjkFont(56, QFont::Bold));
    p.drawText(QRectF(0, size.height() * 0.47, size.width(), 80), Qt::AlignCenter,
               QStringLiteral("授权码管理"));
    p.setPen(QColor(255, 255, 255, 190));
    p.setFont(cjkFont(28, QFont::Normal));
    p.drawText(QRectF(0, size.height() * 0.47 + 84, size.width(), 44), Qt::AlignCenter,
               QStringLiteral("安全 · 便捷 · 随时掌控"));
    p.end();
    save(image, QStringLiteral("root.jpg"), "JPEG", 90);
}

void makeSecode() {
    const QSize size(750, 1334);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(92, 118, 230));
    g.setColorAt(0.5, QColor(120, 86, 206));
    g.setColorAt(1, QColor(40, 44, 110));
    p.fillRect(image.rect(), g);
    bokeh(p, size, 42, 34, QColor(255, 220, 250));
    // Faint diagonal light streaks.
    for (int i = 0; i < 6; ++i) {
        QLinearGradient streak(0, 0, size.width(), 0);
        streak.setColorAt(0, QColor(255, 255, 255, 0));
        streak.setColorAt(0.5, QColor(255, 255, 255, 18));
        streak.setColorAt(1, QColor(255, 255, 255, 0));
        p.save();
        // Streak centres are 210 px apart, from y 180 to 1230. Each band is rotated by -24° about
        // its centre and drawn twice the image width, so it still crosses edge to edge.
        // save/restore keeps the transforms from adding up across bands.
        p.translate(size.width() / 2.0, 180.0 + i * 210);
        p.rotate(-24);
        p.fillRect(QRectF(-size.width(), -18, size.width() * 2, 36), streak);
        p.restore();
    }
    p.end();
    save(image, QStringLiteral("secode.jpg"), "JPEG", 90);
}

// Navigation bars tile this image as a pattern: one bar's worth of a horizontal gradient.
void makeNavBackground() {
    const QSize size(375, 64);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(58, 123, 240));
    g.setColorAt(1, QColor(94, 84, 226));
    p.fillRect(image.rect(), g);
    // A vertical layer over the gradient: a light top edge fading to a slight shade at the bottom.
    QLinearGradient shine(0, 0, 0, size.height());
    shine.setColorAt(0, QColor(255, 255, 255, 26));
    shine.setColorAt(1, QColor(0, 0, 0, 16));
    p.fillRect(image.rect(), shine);
    p.end();
    // Uncompressed: read at every launch before the first frame, it costs no inflating.
    save(image, QStringLiteral("nav_bg.bmp"), "BMP");
}

void makeTabBackground() {
    const QSize size(375, 49);
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(243, 245, 250));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(214, 218, 228));
    // A one-pixel grey line along the top edge.
    p.drawLine(0, 0, size.width(), 0);
    p.end();
    save(image, QStringLiteral("tab_bg.png"), "PNG");
}

// Tab icons are drawn at twice their 25-point size, in one colour; the tab bar tints them.
QImage iconCanvas(int points = 25) {
    // 25 points give a 50×50 canvas, and the 22-point search icon gives 44×44. The canvas starts
    // fully transparent, so only the strokes carry colour.
    QImage image(points * 2, points * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QPen iconPen(const QColor& colour = QColor(60, 60, 60)) {
    // Round caps and joins. A width of 3.6 px at twice the scale comes to 1.8 points.
    return QPen(colour, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void makeIcons() {
    { // nav_one: the code list.
        QImage image = iconCanvas();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(iconPen());
        p.drawRoundedRect(QRectF(6, 5, 38, 40), 6, 6);
        for (int i = 0; i < 3; ++i) {
            // Rows at y 16, 25 and 34, each a dot followed by a line.
            const double y = 16 + i * 9;
            p.drawPoint(QPointF(14, y));
            p.drawLine(QPointF(20, y), QPointF(36, y));
        }
        p.end();
        save(image, QStringLiteral("nav_one.png"), "PNG");
    }
    { // nav_two: generating codes.
        QImage image = iconCanvas();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(iconPen());
        p.drawEllipse(QRectF(5, 5, 40, 40));
        p.drawLine(QPointF(25, 15), QPointF(25, 35));
        p.drawLine(QPointF(15, 25), QPointF(35, 25));
        p.end();
        save(image, QStringLiteral("nav_two.png"), "PNG");
    }
    { // nav_three: the product page.
        QImage image = iconCanvas();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(iconPen());
        QPainterPath box;
        // A hexagon, with three inner lines meeting at (25, 24) to show the top and front faces of
        // a box.
        box.moveTo(25, 5);
        box.lineTo(43, 14);
        box.lineTo(43, 35);
        box.lineTo(25, 45);
        box.lineTo(7, 35);
        box.lineTo(7, 14);
        box.closeSubpath();
        p.drawPath(box);
        p.drawLine(QPointF(7, 14), QPointF(25, 24));
        p.drawLine(QPointF(43, 14), QPointF(25, 24));
        p.drawLine(QPointF(25, 24), QPointF(25, 45));
        p.end();
        save(image, QStringLiteral("nav_three.png"), "PNG");
    }
    { // nav_four: configuration (a gear).
        QImage image = iconCanvas();
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(iconPen());
        QPainterPath gear;
        const QPointF c(25, 25);
        const int teeth = 8;
        // 32 points spaced 11.25° apart. Per group of four, points 0 and 1 sit at radius 19.5 and
        // points 2 and 3 at 15, which makes 8 flat-topped teeth.
        for (int i = 0; i < teeth * 4; ++i) {
            const double angle = (i / double(teeth * 4)) * 2 * M_PI;
            const double r = (i % 4 == 0 || i % 4 == 1) ? 19.5 : 15;
            const QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
            i == 0 ? gear.moveTo(pt) : gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.drawEllipse(c, 6, 6);
        p.end();
        save(image, QStringLiteral("nav_four.png"), "PNG");
    }
    { // nav_search: the magnifier inside the search field. It sits on the field's near-white
      // background, so it is a mid grey that reads as a hint, like the placeholder beside it.
        QImage image = iconCanvas(22);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(iconPen(QColor(110, 110, 115)));
        // The ring spans 6..30, and the handle runs from its lower right out to (38, 38).
        p.drawEllipse(QRectF(6, 6, 24, 24));
        p.drawLine(QPointF(27, 27), QPointF(38, 38));
        p.end();
        save(image, QStringLiteral("nav_search.png"), "PNG");
    }
}

// A short two-note chime as a Core Audio Format file: 16-bit little-endian mono PCM at 22.05 kHz.
void makeSound() {
    const double rate = 22050;
    // 0.22 s at 22050 Hz gives 4851 frames, which is 9702 bytes of samples.
    const int frames = int(rate * 0.22);
    QByteArray pcm;
    pcm.reserve(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = i / rate;
        // The pitch switches at 0.09 s, and the envelope's local time restarts there, so the
        // second note has its own attack.
        const double freq = t < 0.09 ? 1318.5 : 1760.0;
        const double local = t < 0.09 ? t : t - 0.09;
        // The attack reaches full level after 1/400 s (2.5 ms), then decays as exp(-28·t).
        const double envelope = std::exp(-local * 28) * std::min(1.0, local * 400);
        const double s =
            0.45 * envelope * (std::sin(2 * M_PI * freq * t) + 0.25 * std::sin(4 * M_PI * freq * t));
        const qint16 v = qint16(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        char le[2];
        qToLittleEndian(v, le);
        pcm.append(le, 2);
    }
    QByteArray caf;
    auto be32 = [&caf](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        caf.append(b, 4);
    };
    auto be64 = [&caf](quint64 v) {
        char b[8];
        qToBigEndian(v, b);
        caf.append(b, 8);
    };
    caf.append("caff", 4);
    caf.append(char(0)).append(char(1)); // version 1
    caf.append(char(0)).append(char(0)); // flags
    caf.append("desc", 4);
    // The desc chunk is 32 bytes: an 8-byte rate plus six 4-byte fields.
    be64(32);
    double sampleRate = rate;
    quint64 rateBits;
    // The rate is stored as a big-endian IEEE 754 double, so its bits are copied out and then
    // byte-swapped by be64.
    std::memcpy(&rateBits, &sampleRate, 8);
    be64(rateBits);
    caf.append("lpcm", 4);
    be32(2);  // little-endian integer samples
    be32(2);  // bytes per packet
    be32(1);  // frames per packet
    be32(1);  // channels
    be32(16); // bits per channel
    caf.append("data", 4);
    // The data chunk size includes the 4-byte edit count that comes before the samples.
    be64(quint64(pcm.size()) + 4);
    be32(0); // edit count
    caf.append(pcm);
    QFile file(outDir + QStringLiteral("/sounds/sound.caf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(caf) != caf.size()) {
        std::fprintf(stderr, "cannot write the sound\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    // QPainter needs a GUI application in order to draw text with system fonts.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_resources <resources folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folders already exist.
    QDir().mkpath(outDir + QStringLiteral("/images"));
    QDir().mkpath(outDir + QStringLiteral("/sounds"));
    makeRoot();
    makeSecode();
    makeNavBackground();
    makeTabBackground();
    makeIcons();
    makeSound();
    return 0;
}
