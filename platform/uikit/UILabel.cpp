#include "platform/uikit/UILabel.h"

#include "platform/uikit/UIFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace platform {

UILabel::UILabel(const QRectF& frame, QWidget* parent)
    : UIView(frame, parent), m_font(UIFont::systemFontOfSize(17)) {
    setAttribute(Qt::WA_TransparentForMouseEvents); // labels take no touches by default
}

void UILabel::setText(const QString& text) {
    if (text == m_text && m_spans.isEmpty()) {
        return;
    }
    const bool changed = text != m_text;
    m_text = text;
    m_spans.clear();
    invalidateLayout();
    setAccessibleName(text);
    update();
    if (changed) {
        emit textChanged();
    }
}

void UILabel::setFont(const QFont& font) {
    m_font = font;
    invalidateLayout();
    update();
}

void UILabel::setTextColor(const UIColor& color) {
    m_textColor = color;
    update();
}

void UILabel::setTextAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void UILabel::setNumberOfLines(int lines) {
    m_numberOfLines = qMax(0, lines);
    invalidateLayout();
    update();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjustsFontSize = adjusts;
    invalidateLayout();
    update();
}

void UILabel::setLineSpacing(double spacing) {
    m_lineSpacing = qMax(0.0, spacing);
    invalidateLayout();
    update();
}

void UILabel::setUnderlineColor(const std::optional<UIColor>& color) {
    m_underlineColor = color;
    update();
}

void UILabel::setUnderline(bool underline) {
    m_underline = underline;
    update();
}

void UILabel::addTextSpan(const TextSpan& span) {
    const int start = qBound(0, span.start, int(m_text.size()));
    const int length = qBound(0, span.length, int(m_text.size()) - start);
    if (length == 0) {
        return;
    }
    m_spans.append(TextSpan{start, length, span.font, span.color});
    std::sort(m_spans.begin(), m_spans.end(),
              [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    update();
}

QList<UILabel::TextSpan> UILabel::runs() const {
    QList<TextSpan> out;
    int at = 0;
    for (const TextSpan& span : m_spans) {
        if (span.start < at) {
            continue; // overlapping spans: the first one wins
        }
        if (span.start > at) {
            out.append(TextSpan{at, span.start - at, m_font, m_textColor});
        }
        out.append(span);
        at = span.start + span.length;
    }
    if (at < m_text.size()) {
        out.append(TextSpan{at, int(m_text.size()) - at, m_font, m_textColor});
    }
    return out;
}

int UILabel::smallestSize(int size) const {
    const int byScale = int(std::floor(size * m_minimumScale));
    const int readable = int(std::ceil(std::min<double>(size, m_minimumFontSize)));
    return std::max({1, byScale, readable});
}

QList<UILabel::TextSpan> UILabel::drawnRuns() const {
    QList<TextSpan> pieces = runs();
    auto widthOf = [&](const QList<TextSpan>& list) {
        double w = 0;
        for (const TextSpan& r : list) {
            w += QFontMetricsF(r.font).horizontalAdvance(m_text.mid(r.start, r.length));
        }
        return w;
    };
    const double total = widthOf(pieces);
    if (m_adjustsFontSize && total > width() && total > 0) {
        // Shrink every piece by the same factor, never below the smallest readable size.
        const double factor = width() / total;
        for (TextSpan& r : pieces) {
            const int size = r.font.pixelSize() > 0 ? r.font.pixelSize() : 17;
            r.font.setPixelSize(std::max(smallestSize(size), int(std::floor(size * factor))));
        }
    }
    return pieces;
}

void UILabel::paintRuns(QPainter& p) {
    const QList<TextSpan> pieces = drawnRuns();
    double total = 0;
    for (const TextSpan& r : pieces) {
        total += QFontMetricsF(r.font).horizontalAdvance(m_text.mid(r.start, r.length));
    }
    double x = 0;
    if (m_alignment & Qt::AlignHCenter) {
        x = (width() - total) / 2;
    } else if (m_alignment & Qt::AlignRight) {
        x = width() - total;
    }
    double ascent = 0;
    double descent = 0;
    for (const TextSpan& r : pieces) {
        ascent = std::max(ascent, QFontMetricsF(r.font).ascent());
        descent = std::max(descent, QFontMetricsF(r.font).descent());
    }
    const double baseline = (height() - ascent - descent) / 2 + ascent;
    for (const TextSpan& r : pieces) {
        QFont f = r.font;
        f.setUnderline(m_underline);
        p.setFont(f);
        p.setPen(r.color.color());
        const QString piece = m_text.mid(r.start, r.length);
        const double w = QFontMetricsF(f).horizontalAdvance(piece);
        if (x >= width()) {
            break;
        }
        p.drawText(QPointF(x, baseline),
                   QFontMetricsF(f).elidedText(piece, Qt::ElideRight, width() - x + 0.5));
        x += w;
    }
}

QSizeF UILabel::layoutText(const QFont& font, double width, QList<QPair<QString, double>>* lines) const {
    const QFontMetricsF fm(font);
    double height = 0;
    double widest = 0;
    int count = 0;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(m_numberOfLines == 1 ? QTextOption::NoWrap
                                                : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width > 0 ? width : 1e6);
            if (m_numberOfLines > 0 && count >= m_numberOfLines) {
                break;
            }
            QString text = paragraph.mid(line.textStart(), line.textLength());
            const bool lastAllowed = m_numberOfLines > 0 && count == m_numberOfLines - 1;
            const bool moreFollows =
                line.textStart() + line.textLength() < paragraph.size() || &paragraph != &paragraphs.last();
            if (lastAllowed && moreFollows) {
                text =
                    fm.elidedText(paragraph.mid(line.textStart()), Qt::ElideRight, width > 0 ? width : 1e6);
            }
            if (count > 0) {
                height += m_lineSpacing;
            }
            if (lines) {
                lines->append({text, height});
            }
            widest = std::max(widest, std::min(fm.horizontalAdvance(text), width > 0 ? width : 1e6));
            height += fm.height();
            ++count;
        }
        layout.endLayout();
        if (m_numberOfLines > 0 && count >= m_numberOfLines) {
            break;
        }
    }
    return QSizeF(std::ceil(widest), std::ceil(height));
}

bool UILabel::shrinks() const {
    return m_adjustsFontSize && m_numberOfLines == 1 && !m_text.isEmpty() && width() > 0;
}

int UILabel::fittedPixelSize(const std::function<double(const QFont&)>& widthIn) const {
    const int original = m_font.pixelSize() > 0 ? m_font.pixelSize() : 17;
    const int smallest = smallestSize(original);
    if (smallest >= original) {
        return smallest;
    }
    QFont f = m_font;
    const double available = width();
    auto fits = [&](int size, double* measured = nullptr) {
        f.setPixelSize(size);
        const double w = widthIn(f);
        if (measured) {
            *measured = w;
        }
        return w <= available;
    };
    // The largest size whose text fits, else the smallest. Widths grow nearly in proportion to the
    // size, so the search starts where the full-size width puts it instead of stepping down from
    // the top: two or three measurements instead of one per size.
    double full = 0;
    if (fits(original, &full)) {
        return original;
    }
    int size = std::clamp(int(std::floor(original * available / full)) + 1, smallest, original - 1);
    if (fits(size)) {
        while (size + 1 < original && fits(size + 1)) {
            ++size;
        }
        return size;
    }
    while (--size >= smallest) {
        if (fits(size)) {
            return size;
        }
    }
    return smallest;
}

QFont UILabel::effectiveFont() const {
    if (!shrinks()) {
        return m_font;
    }
    QFont f = m_font;
    f.setPixelSize(
        fittedPixelSize([this](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(m_text); }));
    return f;
}

QSizeF UILabel::sizeThatFits(const QSizeF& size) const {
    return layoutText(m_font, size.width(), nullptr);
}

void UILabel::sizeToFit() {
    const QSizeF s = sizeThatFits(QSizeF(m_numberOfLines == 1 ? 0 : frame().width(), 0));
    setFrame(QRectF(frame().topLeft(), s));
}

namespace {
// True when the text lays out as one unbroken line: no line or paragraph breaks and no control
// characters, whose handling is left to the full layout.
bool isPlainLine(const QString& text) {
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u <= 0x9f) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}
} // namespace

const UILabel::PaintLayout& UILabel::paintLayout() {
    if (m_paintLayout && m_paintLayout->width == width()) {
        return *m_paintLayout;
    }
    PaintLayout layout;
    layout.width = width();
    if (m_numberOfLines == 1 && isPlainLine(m_text) && layoutDirection() == Qt::LeftToRight) {
        // Shaped once: the shaping that finds the size that fits is the one drawn.
        layout.font = m_font;
        std::map<int, std::shared_ptr<QTextLayout>> tried;
        if (shrinks()) {
            layout.font.setPixelSize(fittedPixelSize([&](const QFont& font) {
                auto& shaped = tried[font.pixelSize()];
                shaped = shapeLine(font);
                return shaped->lineAt(0).horizontalAdvance();
            }));
        }
        const auto found = tried.find(layout.font.pixelSize());
        layout.shaped = found != tried.end() ? found->second : shapeLine(layout.font);
        // What layoutText finds for such a text, without measuring a width paint never uses.
        layout.lines.append({m_text, 0.0});
        layout.height = std::ceil(QFontMetricsF(layout.font).height());
    } else {
        layout.font = effectiveFont();
        layout.height = layoutText(layout.font, width(), &layout.lines).height();
    }
    m_paintLayout = std::move(layout);
    return *m_paintLayout;
}

std::shared_ptr<QTextLayout> UILabel::shapeLine(const QFont& font) const {
    // The font, direction and line width QPainter::drawText gives a single line.
    auto shaped = std::make_shared<QTextLayout>(m_text, QFont(font.resolve(QWidget::font()), this));
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    shaped->setTextOption(option);
    shaped->setCacheEnabled(true);
    shaped->beginLayout();
    QTextLine line = shaped->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    shaped->endLayout();
    return shaped;
}

void UILabel::drawShapedLine(QPainter& p, const QTextLayout& shaped, const QRectF& rect,
                             Qt::Alignment horizontal) const {
    // Placed and clipped as QPainter::drawText places one line in a rectangle, so the pixels are
    // the same as drawing the text there.
    const QTextLine line = shaped.lineAt(0);
    const double lineHeight = line.ascent() + line.descent();
    const double top = (rect.height() - lineHeight) / 2;
    auto alignedX = [&](double w) {
        if (horizontal & Qt::AlignRight) {
            return rect.width() - w;
        }
        return horizontal & Qt::AlignHCenter ? (rect.width() - w) / 2 : 0.0;
    };
    const double natural = line.naturalTextWidth();
    const bool clip =
        !rect.contains(QRectF(rect.x() + alignedX(natural), rect.y() + top, natural, lineHeight));
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&p, QPointF(rect.x() + alignedX(line.horizontalAdvance()), rect.y() + top));
    if (clip) {
        p.restore();
    }
}

void UILabel::changeEvent(QEvent* event) {
    // The shaped text follows the widget's font and direction.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        invalidateLayout();
    }
    UIView::changeEvent(event);
}

void UILabel::paintEvent(QPaintEvent* event) {
    UIView::paintEvent(event);
    if (m_text.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!m_spans.isEmpty() && m_numberOfLines == 1) {
        paintRuns(p);
        return;
    }
    const PaintLayout& layout = paintLayout();
    QFont font = layout.font;
    // An underline of its own colour is drawn by hand; otherwise the font draws it in the text colour.
    const bool ownUnderline = m_underline && m_underlineColor.has_value();
    font.setUnderline(m_underline && !ownUnderline);
    p.setFont(font);
    p.setPen(m_textColor.color());
    const double top = (height() - layout.height) / 2;
    const QFontMetricsF fm(font);
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const auto& [text, y] : layout.lines) {
        const QRectF lineRect(0, top + y, width(), fm.height());
        if (layout.shaped && !m_underline) {
            drawShapedLine(p, *layout.shaped, lineRect, horizontal);
        } else {
            p.drawText(lineRect, int(horizontal) | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        if (ownUnderline) {
            const double w = std::min(fm.horizontalAdvance(text), width() * 1.0);
            double x = 0;
            if (horizontal & Qt::AlignHCenter) {
                x = (width() - w) / 2;
            } else if (horizontal & Qt::AlignRight) {
                x = width() - w;
            }
            const double baseline = lineRect.top() + (lineRect.height() - fm.height()) / 2 + fm.ascent();
            const double underlineY = baseline + fm.underlinePos();
            p.save();
            p.setPen(QPen(m_underlineColor->color(), std::max(1.0, fm.lineWidth())));
            p.drawLine(QPointF(x, underlineY), QPointF(x + w, underlineY));
            p.restore();
        }
    }
}

} // namespace platform
