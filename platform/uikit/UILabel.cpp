#include "platform/uikit/UILabel.h"

#include "platform/uikit/UIFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace platform {

UILabel::UILabel(const QRectF& frame, QWidget* parent)
    : UIView(frame, parent), m_font(UIFont::systemFontOfSize(17)) {
    setAttribute(Qt::WA_TransparentForMouseEvents); // labels take no touches by default
}

void UILabel::setText(const QString& text) {
    if (text == m_text && m_spans.isEmpty() && m_cutFirst.second == 0) {
        return;
    }
    const bool changed = text != m_text;
    m_text = text;
    m_spans.clear();
    m_cutFirst = {0, 0};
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
    m_runsLayout.reset(); // the pieces outside the spans carry the text colour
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
    invalidateLayout();
    update();
}

void UILabel::setCutFirstRange(int start, int length) {
    const int from = qBound(0, start, int(m_text.size()));
    m_cutFirst = {from, qBound(0, length, int(m_text.size()) - from)};
    invalidateLayout();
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
    const double floor = std::max(readableFontSize, m_minimumFontSize);
    const int readable = int(std::ceil(std::min<double>(size, floor)));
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
    if (!m_adjustsFontSize || widthOf(pieces) <= width()) {
        return pieces;
    }
    // Every piece shrinks in step with the label's own font, each no lower than its own smallest
    // readable size: the largest step at which the whole text fits, else the smallest.
    const auto sizeOf = [](const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : 17; };
    const int original = sizeOf(m_font);
    const QList<TextSpan> full = pieces;
    const auto scaled = [&](int size) {
        QList<TextSpan> out = full;
        for (TextSpan& r : out) {
            const int own = sizeOf(r.font);
            r.font.setPixelSize(
                std::min(own, std::max(smallestSize(own), int(std::floor(own * double(size) / original)))));
        }
        return out;
    };
    const int smallest = smallestSize(original);
    for (int size = original - 1; size > smallest; --size) {
        QList<TextSpan> tried = scaled(size);
        if (widthOf(tried) <= width()) {
            return tried;
        }
    }
    return scaled(smallest);
}

const UILabel::RunsLayout& UILabel::runsLayout() {
    if (m_runsLayout && m_runsLayout->width == width()) {
        return *m_runsLayout;
    }
    RunsLayout layout;
    layout.width = width();
    QList<TextSpan> pieces = drawnRuns();
    QList<QString> texts;
    QList<double> widths;
    double total = 0;
    double ascent = 0;
    double descent = 0;
    for (const TextSpan& r : pieces) {
        const QFontMetricsF fm(r.font);
        texts.append(m_text.mid(r.start, r.length));
        widths.append(fm.horizontalAdvance(texts.last()));
        total += widths.last();
        ascent = std::max(ascent, fm.ascent());
        descent = std::max(descent, fm.descent());
    }
    if (total > width() && m_cutFirst.second > 0) {
        cutFirstPart(pieces, texts, widths, total);
    }
    // A text wider than the label starts at its left edge and is cut at the right: it never
    // reaches past the label's edges.
    double x = 0;
    if (total <= width()) {
        if (m_alignment & Qt::AlignHCenter) {
            x = (width() - total) / 2;
        } else if (m_alignment & Qt::AlignRight) {
            x = width() - total;
        }
    }
    layout.baseline = (height() - ascent - descent) / 2 + ascent;
    for (qsizetype i = 0; i < pieces.size() && x < width(); ++i) {
        const TextSpan& r = pieces[i];
        const QString text =
            widths[i] <= width() - x + 0.5
                ? texts[i]
                : QFontMetricsF(r.font).elidedText(texts[i], Qt::ElideRight, width() - x + 0.5);
        layout.pieces.append({r.font, r.color, text, x});
        x += widths[i];
    }
    m_runsLayout = std::move(layout);
    return *m_runsLayout;
}

void UILabel::cutFirstPart(QList<TextSpan>& pieces, QList<QString>& texts, QList<double>& widths,
                           double& total) const {
    const int cutStart = m_cutFirst.first;
    const int cutEnd = m_cutFirst.first + m_cutFirst.second;
    QList<TextSpan> split;
    QList<bool> inCut;
    for (const TextSpan& r : pieces) {
        const int end = r.start + r.length;
        const int bounds[] = {r.start, std::clamp(cutStart, r.start, end), std::clamp(cutEnd, r.start, end),
                              end};
        for (int k = 0; k < 3; ++k) {
            if (bounds[k + 1] > bounds[k]) {
                TextSpan part = r;
                part.start = bounds[k];
                part.length = bounds[k + 1] - bounds[k];
                split.append(part);
                inCut.append(k == 1);
            }
        }
    }
    QList<QString> splitTexts;
    QList<double> splitWidths;
    double outside = 0;
    for (qsizetype i = 0; i < split.size(); ++i) {
        splitTexts.append(m_text.mid(split[i].start, split[i].length));
        splitWidths.append(QFontMetricsF(split[i].font).horizontalAdvance(splitTexts[i]));
        if (!inCut[i]) {
            outside += splitWidths[i];
        }
    }
    // The cut-first part keeps what the rest leaves of the width, and ends in an ellipsis there.
    double room = width() - outside;
    bool cut = false;
    for (qsizetype i = 0; i < split.size(); ++i) {
        if (!inCut[i]) {
            continue;
        }
        if (cut) {
            splitTexts[i].clear();
            splitWidths[i] = 0;
            continue;
        }
        if (splitWidths[i] > room) {
            const QFontMetricsF fm(split[i].font);
            splitTexts[i] = room > 0 ? fm.elidedText(splitTexts[i], Qt::ElideRight, room) : QString();
            if (splitTexts[i].isEmpty()) {
                // No room left for it at all: the ellipsis still says something was cut, and
                // what follows is cut at the end.
                splitTexts[i] = QString(QChar(0x2026));
            }
            splitWidths[i] = fm.horizontalAdvance(splitTexts[i]);
            cut = true;
        }
        room -= splitWidths[i];
    }
    pieces = split;
    texts = splitTexts;
    widths = splitWidths;
    total = std::accumulate(widths.cbegin(), widths.cend(), 0.0);
}

void UILabel::paintRuns(QPainter& p) {
    const RunsLayout& layout = runsLayout();
    for (const RunsLayout::Piece& piece : layout.pieces) {
        QFont f = piece.font;
        f.setUnderline(m_underline);
        p.setFont(f);
        p.setPen(piece.color.color());
        p.drawText(QPointF(piece.x, layout.baseline), piece.text);
    }
}

QSizeF UILabel::layoutText(const QFont& font, double width, QList<QPair<QString, double>>* lines,
                           int maxLines, int* lineCount) const {
    const int limit = maxLines < 0 ? m_numberOfLines : maxLines;
    const QFontMetricsF fm(font);
    double height = 0;
    double widest = 0;
    int count = 0;
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(limit == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(width > 0 ? width : 1e6);
            if (limit > 0 && count >= limit) {
                break;
            }
            QString text = paragraph.mid(line.textStart(), line.textLength());
            const bool lastAllowed = limit > 0 && count == limit - 1;
            const bool moreFollows =
                line.textStart() + line.textLength() < paragraph.size() || &paragraph != &paragraphs.last();
            if (lastAllowed && moreFollows) {
                text =
                    fm.elidedText(paragraph.mid(line.textStart()), Qt::ElideRight, width > 0 ? width : 1e6);
            } else if (width > 0 && line.naturalTextWidth() > width) {
                // One line that cannot break (a single line, or one long word) is cut at its end.
                text = fm.elidedText(text, Qt::ElideRight, width);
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
        if (limit > 0 && count >= limit) {
            break;
        }
    }
    if (lineCount) {
        *lineCount = count;
    }
    return QSizeF(std::ceil(widest), std::ceil(height));
}

bool UILabel::shrinks() const {
    return m_adjustsFontSize && m_numberOfLines == 1 && !m_text.isEmpty() && width() > 0;
}

bool UILabel::wrapsToFit() const {
    return m_adjustsFontSize && m_numberOfLines != 1 && !m_text.isEmpty() && width() > 0;
}

UILabel::PaintLayout UILabel::wrappedLayout(double width, double height) const {
    PaintLayout layout;
    layout.width = int(width);
    layout.font = m_font;
    // One line while one fits at a readable size: a text that needs only a little less room does
    // not break.
    if (!m_text.contains(QLatin1Char('\n'))) {
        const int size = fittedPixelSize(
            [this](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(m_text); }, width);
        layout.font.setPixelSize(size);
        if (QFontMetricsF(layout.font).horizontalAdvance(m_text) <= width) {
            layout.height = layoutText(layout.font, width, &layout.lines, 1).height();
            return layout;
        }
    }
    // Otherwise the largest size whose lines fit the label's number of lines and its height.
    const int original = m_font.pixelSize() > 0 ? m_font.pixelSize() : 17;
    const int smallest = smallestSize(original);
    for (int size = original; size >= smallest; --size) {
        layout.font.setPixelSize(size);
        QList<QPair<QString, double>> lines;
        int count = 0;
        const double needed = layoutText(layout.font, width, &lines, 0, &count).height();
        if ((m_numberOfLines == 0 || count <= m_numberOfLines) && needed <= height + 0.5) {
            layout.lines = lines;
            layout.height = needed;
            return layout;
        }
    }
    // Not even that: the smallest size, its last allowed line cut at its end.
    layout.font.setPixelSize(smallest);
    layout.height = layoutText(layout.font, width, &layout.lines).height();
    return layout;
}

int UILabel::fittedPixelSize(const std::function<double(const QFont&)>& widthIn, double available) const {
    const int original = m_font.pixelSize() > 0 ? m_font.pixelSize() : 17;
    const int smallest = smallestSize(original);
    if (smallest >= original) {
        return smallest;
    }
    QFont f = m_font;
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
    if (wrapsToFit()) {
        return wrappedLayout(width(), height()).font;
    }
    if (!shrinks()) {
        return m_font;
    }
    QFont f = m_font;
    f.setPixelSize(fittedPixelSize(
        [this](const QFont& font) { return QFontMetricsF(font).horizontalAdvance(m_text); }, width()));
    return f;
}

QSizeF UILabel::sizeThatFits(const QSizeF& size) const {
    if (m_adjustsFontSize && m_numberOfLines != 1 && !m_text.isEmpty() && size.width() > 0) {
        const PaintLayout layout = wrappedLayout(size.width(), std::numeric_limits<double>::infinity());
        return QSizeF(size.width(), layout.height);
    }
    return layoutText(m_font, size.width(), nullptr);
}

QStringList UILabel::drawnLines() {
    QStringList out;
    if (drawsInRuns()) {
        QString line;
        for (const RunsLayout::Piece& piece : runsLayout().pieces) {
            line += piece.text;
        }
        return {line};
    }
    if (m_text.isEmpty()) {
        return out;
    }
    for (const auto& line : paintLayout().lines) {
        out.append(line.first);
    }
    return out;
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

namespace {

struct LineLayoutKey {
    // The text, the resolved font, the width, whether and how far it may shrink, and the screen's
    // resolution. Compared field by field: formatting them into one text (the font's description,
    // the numbers) took a tenth of a table's reload when its texts are new and nothing hits.
    QString text;
    QFont font;
    double minimumScale = 0;
    double minimumFontSize = 0;
    int width = 0;
    int dpi = 0;
    bool adjustsFontSize = false;
    bool operator==(const LineLayoutKey&) const = default;
};

size_t qHash(const LineLayoutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width, key.adjustsFontSize, key.minimumScale,
                      key.minimumFontSize, key.dpi);
}

// Plain one-line layouts, shared by every label: a table hands the same texts to other cells on
// every reload, and a label that gets a text another label has already laid out in the same font
// and width takes that layout instead of shaping and fitting the text again. The last few hundred
// are kept, more than a screenful of labels.
class SharedLineLayouts {
public:
    static SharedLineLayouts& shared() {
        static SharedLineLayouts cache;
        return cache;
    }
    template <typename Layout> std::shared_ptr<const Layout> find(const LineLayoutKey& key) const {
        const auto found = m_layouts.constFind(key);
        return found == m_layouts.constEnd() ? nullptr : std::static_pointer_cast<const Layout>(*found);
    }
    void insert(const LineLayoutKey& key, std::shared_ptr<const void> layout) {
        if (m_layouts.size() >= capacity) {
            // Dropping all at once is as good as dropping the oldest here: what is on the screen is
            // laid out again, once, on its next paint.
            m_layouts.clear();
        }
        m_layouts.insert(key, std::move(layout));
    }

private:
    static constexpr qsizetype capacity = 256;
    QHash<LineLayoutKey, std::shared_ptr<const void>> m_layouts;
};

} // namespace

const UILabel::PaintLayout& UILabel::paintLayout() {
    if (m_paintLayout && m_paintLayout->width == width() &&
        (m_paintLayout->boxHeight < 0 || m_paintLayout->boxHeight == height())) {
        return *m_paintLayout;
    }
    if (m_numberOfLines == 1 && isPlainLine(m_text) && layoutDirection() == Qt::LeftToRight) {
        const LineLayoutKey key{m_text,           m_font.resolve(QWidget::font()),
                                m_minimumScale,   m_minimumFontSize,
                                width(),          logicalDpiY(),
                                m_adjustsFontSize};
        m_paintLayout = SharedLineLayouts::shared().find<PaintLayout>(key);
        if (!m_paintLayout) {
            auto made = std::make_shared<PaintLayout>(plainLineLayout());
            SharedLineLayouts::shared().insert(key, made);
            m_paintLayout = std::move(made);
        }
        return *m_paintLayout;
    }
    if (wrapsToFit()) {
        auto wrapped = std::make_shared<PaintLayout>(wrappedLayout(width(), height()));
        wrapped->boxHeight = height();
        m_paintLayout = std::move(wrapped);
        return *m_paintLayout;
    }
    auto layout = std::make_shared<PaintLayout>();
    layout->width = width();
    layout->font = effectiveFont();
    layout->height = layoutText(layout->font, width(), &layout->lines).height();
    m_paintLayout = std::move(layout);
    return *m_paintLayout;
}

UILabel::PaintLayout UILabel::plainLineLayout() const {
    // Shaped once per size tried, and the shaping that finds the size that fits is the one drawn.
    PaintLayout layout;
    layout.width = width();
    layout.font = m_font;
    std::map<int, std::shared_ptr<QTextLayout>> tried;
    auto shapedWidth = [&](const QFont& font) {
        auto& shaped = tried[font.pixelSize()];
        shaped = shapeLine(m_text, font);
        return shaped->lineAt(0).horizontalAdvance();
    };
    if (shrinks()) {
        layout.font.setPixelSize(fittedPixelSize(shapedWidth, width()));
    }
    const auto found = tried.find(layout.font.pixelSize());
    layout.shaped = found != tried.end() ? found->second : shapeLine(m_text, layout.font);
    QString drawn = m_text;
    if (width() > 0 && layout.shaped->lineAt(0).naturalTextWidth() > width()) {
        // Still too wide at the smallest size it may take: cut at the end, never past the edges.
        drawn = QFontMetricsF(layout.font).elidedText(m_text, Qt::ElideRight, width());
        layout.shaped = shapeLine(drawn, layout.font);
    }
    // What layoutText finds for such a text, without measuring a width paint never uses.
    layout.lines.append({drawn, 0.0});
    layout.height = std::ceil(QFontMetricsF(layout.font).height());
    return layout;
}

std::shared_ptr<QTextLayout> UILabel::shapeLine(const QString& text, const QFont& font) const {
    // The font, direction and line width QPainter::drawText gives a single line.
    auto shaped = std::make_shared<QTextLayout>(text, QFont(font.resolve(QWidget::font()), this));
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
    if (drawsInRuns()) {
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
