#pragma once

#include "platform/uikit/UIView.h"

#include <QFont>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTextLayout;

namespace platform {

// A label. Its text is always plain text (service texts are never read as markup).
class UILabel : public UIView {
    Q_OBJECT
public:
    explicit UILabel(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setFont(const QFont& font);
    QFont font() const { return m_font; }
    void setTextColor(const UIColor& color);
    UIColor textColor() const { return m_textColor; }
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight; vertically the text is centred.
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }
    // 0 = as many lines as needed.
    void setNumberOfLines(int lines);
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    void setMinimumScaleFactor(double factor) {
        m_minimumScale = factor;
        invalidateLayout();
        update();
    }
    // Shrinking to fit stops at the minimum scale factor and never goes below readableFontSize
    // pixels, or this size when it is larger, so that a shrunk text stays readable; a font that is
    // smaller to begin with keeps its size. A label of more than one line (or of any number) that
    // shrinks keeps one line while one fits at such a size, and otherwise wraps at the largest
    // size whose lines fit its line count and its height. What still does not fit is cut at its
    // end with an ellipsis (its cut-first part before anything else): no label draws past its
    // edges.
    static constexpr double readableFontSize = 10;
    void setMinimumFontSize(double pixels) {
        m_minimumFontSize = pixels;
        invalidateLayout();
        update();
    }
    double minimumFontSize() const { return m_minimumFontSize; }
    // Extra space between lines, in points.
    void setLineSpacing(double spacing);
    double lineSpacing() const { return m_lineSpacing; }
    void setUnderline(bool underline);
    bool isUnderlined() const { return m_underline; }
    // The underline's own colour; without one it follows the text colour.
    void setUnderlineColor(const std::optional<UIColor>& color);

    // A part of the text drawn in its own font and colour (a one-line label's attributed text).
    // Spans are cleared by setText.
    struct TextSpan {
        int start = 0;
        int length = 0;
        QFont font;
        UIColor color;
    };
    void addTextSpan(const TextSpan& span);
    const QList<TextSpan>& textSpans() const { return m_spans; }
    // The part of a one-line text that gives way first when the text does not fit even at its
    // smallest size: it is shortened to end in an ellipsis, and the rest is cut only once it is
    // gone. Cleared by setText.
    void setCutFirstRange(int start, int length);
    // The pieces of a one-line text with spans as they are drawn: fonts after any shrinking.
    QList<TextSpan> drawnRuns() const;

    // The size the text needs within the given width (a shrinking label of several lines: as it
    // lays out when its height holds all it needs).
    QSizeF sizeThatFits(const QSizeF& size) const;
    // The lines drawn as they are laid out now (a cut line ends in an ellipsis).
    QStringList drawnLines();
    void sizeToFit();
    // The font actually drawn (smaller when shrunk to fit).
    QFont effectiveFont() const;

signals:
    // The text was replaced (layouts that depend on a neighbour's text follow it).
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What paintEvent draws: the font after shrinking and the lines (cut where they do not fit)
    // with their tops.
    struct PaintLayout {
        QFont font;
        QList<QPair<QString, double>> lines;
        double height = 0;
        int width = -1;
        // The label's height it was made for, where that decides the lines (-1: it does not).
        int boxHeight = -1;
        // A plain one-line text shaped once in its drawing font, drawn as it is on every paint.
        std::shared_ptr<QTextLayout> shaped;
    };
    // Kept until the text, its looks or the width change: a table paints all its rows again on
    // every scroll step and reload, and measuring text costs several times what drawing it does.
    // A plain line's layout is shared with other labels that show the same text the same way.
    const PaintLayout& paintLayout();
    PaintLayout plainLineLayout() const;
    void invalidateLayout() {
        m_paintLayout.reset();
        m_runsLayout.reset();
    }
    // What paintRuns draws, kept as the paint layout is: each piece as drawn (shrunk, cut at the
    // label's right edge) with its place on the common baseline.
    struct RunsLayout {
        struct Piece {
            QFont font;
            UIColor color;
            QString text;
            double x = 0;
        };
        QList<Piece> pieces;
        double baseline = 0;
        int width = -1;
    };
    const RunsLayout& runsLayout();
    // Shortens the cut-first part of the pieces (split off where it starts and ends) so that the
    // whole fits the width where it can; texts and widths follow the pieces.
    void cutFirstPart(QList<TextSpan>& pieces, QList<QString>& texts, QList<double>& widths,
                      double& total) const;
    // A one-line text with parts of their own looks, or with a part that is cut first.
    bool drawsInRuns() const { return m_numberOfLines == 1 && (!m_spans.isEmpty() || m_cutFirst.second > 0); }
    bool shrinks() const;
    bool wrapsToFit() const;
    // The pixel size a shrinking label draws in within the given width; widthIn measures the text
    // in a font.
    int fittedPixelSize(const std::function<double(const QFont&)>& widthIn, double available) const;
    // The font and lines of a shrinking label of several lines within the width and height.
    PaintLayout wrappedLayout(double width, double height) const;
    std::shared_ptr<QTextLayout> shapeLine(const QString& text, const QFont& font) const;
    void drawShapedLine(QPainter& painter, const QTextLayout& shaped, const QRectF& rect,
                        Qt::Alignment horizontal) const;
    // Lays the text out in lines of the width, at most maxLines of them (0: any number; -1: the
    // label's number of lines), the last one cut when more follows; lineCount receives how many.
    QSizeF layoutText(const QFont& font, double width, QList<QPair<QString, double>>* lines,
                      int maxLines = -1, int* lineCount = nullptr) const;
    // Pieces of the text in order, each with its font and colour.
    QList<TextSpan> runs() const;
    // The smallest pixel size a font of `size` pixels may shrink to.
    int smallestSize(int size) const;
    void paintRuns(QPainter& painter);

    QString m_text;
    QFont m_font;
    UIColor m_textColor = UIColor::blackColor();
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_numberOfLines = 1;
    bool m_adjustsFontSize = false;
    double m_minimumScale = 0.5;
    double m_minimumFontSize = 0;
    double m_lineSpacing = 0;
    bool m_underline = false;
    std::optional<UIColor> m_underlineColor;
    QList<TextSpan> m_spans;
    QPair<int, int> m_cutFirst{0, 0};
    std::shared_ptr<const PaintLayout> m_paintLayout;
    std::optional<RunsLayout> m_runsLayout;
};

} // namespace platform
