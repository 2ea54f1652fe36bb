#include "platform/uikit/UILabel.h"

#include "platform/uikit/UIFont.h"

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
    m_text = text;
    m_spans.clear();
    invalidateLayout();
    setAccessibleName(text);
    update();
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

void UILabel::paintRuns(QPainter& p) {
    QList<TextSpan> pieces = runs();
    auto widthOf = [&](const QList<TextSpan>& list) {
        double w = 0;
        for (const TextSpan& r : list) {
            w += QFontMetricsF(r.font).horizontalAdvance(m_text.mid(r.start, r.length));
        }
        return w;
    };
    double total = widthOf(pieces);
    if (m_adjustsFontSize && total > width() && total > 0) {
        // Shrink every piece by the same factor, never below the minimum scale.
        const double factor = std::max(m_minimumScale, width() / total);
        for (TextSpan& r : pieces) {
            const int size = r.font.pixelSize() > 0 ? r.font.pixelSize() : 17;
            r.font.setPixelSize(std::max(1, int(std::floor(size * factor))));
        }
        total = widthOf(pieces);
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

QFont UILabel::effectiveFont() const {
    if (!m_adjustsFontSize || m_numberOfLines != 1 || m_text.isEmpty() || width() <= 0) {
        return m_font;
    }
    QFont f = m_font;
    const int original = m_font.pixelSize() > 0 ? m_font.pixelSize() : 17;
    const int smallest = qMax(1, int(std::floor(original * m_minimumScale)));
    for (int size = original; size >= smallest; --size) {
        f.setPixelSize(size);
        if (QFontMetricsF(f).horizontalAdvance(m_text) <= width()) {
            return f;
        }
    }
    f.setPixelSize(smallest);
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
        return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}
} // namespace

const UILabel::PaintLayout& UILabel::paintLayout() {
    if (m_paintLayout && m_paintLayout->width == width()) {
        return *m_paintLayout;
    }
    PaintLayout layout;
    layout.width = width();
    layout.font = effectiveFont();
    if (m_numberOfLines == 1 && isPlainLine(m_text)) {
        // What layoutText finds for such a text, without shaping it to learn a width paint never uses.
        layout.lines.append({m_text, 0.0});
        layout.height = std::ceil(QFontMetricsF(layout.font).height());
    } else {
        layout.height = layoutText(layout.font, width(), &layout.lines).height();
    }
    m_paintLayout = std::move(layout);
    return *m_paintLayout;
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
        p.drawText(lineRect, int(horizontal) | Qt::AlignVCenter | Qt::TextSingleLine, text);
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
