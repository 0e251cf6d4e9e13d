/*
 * Splits text into lines that fit a pixel width and draws them one font line spacing apart.
 * breakLines() runs a text layout per paragraph and records where the resulting lines lie in the
 * whole text; PaperText keeps such a list and passes it to paintLines() when it repaints. The
 * widget does not break its lines again when resized, so they must have been broken with the font
 * it is given and for the width it will have. paintLines() sets the font but leaves the pen to its
 * caller.
 */
#include "prescription/kit/paper_text.h"

#include "prescription/kit/sheet_parts.h"
#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include "widgets/text_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kavoru::ui {
namespace sheet {

// --- printed lines ---------------------------------------------------------------------------

QList<PaperLine> breakLines(const QString &text, const QFont &font, int width)
{
    QList<PaperLine> lines;
    // A width below 8, even zero or a negative one, becomes 8, so the layout has a positive width
    // to wrap at.
    width = qMax(8, width);
    int paragraphStart = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        const bool rightToLeft = paragraph.isRightToLeft();
        // A blank paragraph still takes up a printed line: "a\n\nb" gives three lines, and an
        // empty text gives one. Its text is empty, but its length still counts the spaces it
        // holds.
        if (paragraph.trimmed().isEmpty()) {
            lines << PaperLine{QString(), paragraphStart, int(paragraph.size()), rightToLeft};
        } else {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the line's start and length are read, because
                // setting it decides how many characters the line takes. The loop ends when
                // createLine() finds no text left and returns an invalid line.
                line.setLineWidth(width);
                const QString part = paragraph.mid(line.textStart(), line.textLength());
                // The text is trimmed, while start and length describe the untrimmed stretch, so
                // length can exceed the size of text.
                lines << PaperLine{part.trimmed(), paragraphStart + line.textStart(), line.textLength(), rightToLeft};
            }
            layout.endLayout();
        }
        // The extra 1 is the line break that split() removed: in "ab\ncd" the second paragraph
        // starts at 0 + 2 + 1 = 3.
        paragraphStart += int(paragraph.size()) + 1;
    }
    return lines;
}

// Wrap points become real line breaks and trimmed spaces stay lost, so the result can differ from
// the text given to breakLines().
QString joinLines(const QList<PaperLine> &lines)
{
    QStringList texts;
    for (const PaperLine &line : lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

void paintLines(QPainter &painter, const QRect &area, const QList<PaperLine> &lines, const QFont &font,
                Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int spacing = metrics.lineSpacing();
    const int blockHeight = int(lines.size()) * spacing;
    int y = area.top();
    // A block of 3 lines at 20 pixels in an area 100 high starts 20 below its top. A block taller
    // than the area sticks out at both ends. The 1 added for the bottom case is there because
    // QRect::bottom() is top + height - 1.
    if (alignment & Qt::AlignVCenter)
        y = area.top() + (area.height() - blockHeight) / 2;
    else if (alignment & Qt::AlignBottom)
        y = area.bottom() + 1 - blockHeight;
    Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    for (const PaperLine &line : lines) {
        Qt::Alignment h = horizontal;
        // As a line edit does: a right-to-left line that is not centred stands at the right.
        if (h & Qt::AlignHCenter)
            h = Qt::AlignHCenter;
        else if (line.rightToLeft)
            h = Qt::AlignRight;
        else if (h & (Qt::AlignRight | Qt::AlignTrailing))
            h = Qt::AlignRight;
        else
            h = Qt::AlignLeft;
        // The absolute flag stops Qt from mirroring left and right. The direction is forced from
        // the paragraph, so a wrapped line that begins with a word of the other script still reads
        // the way its paragraph does.
        painter.drawText(QRect(area.left(), y, area.width(), spacing),
                         int(Qt::AlignAbsolute | h | Qt::AlignVCenter) | Qt::TextSingleLine
                             | (line.rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight),
                         line.text);
        y += spacing;
    }
    painter.restore();
}

PaperText::PaperText(const QList<PaperLine> &lines, const QFont &font, const QColor &color, Qt::Alignment alignment,
                     QWidget *parent)
    : QWidget(parent)
    , m_lines(lines)
    , m_color(color)
    , m_alignment(alignment)
{
    setObjectName(QStringLiteral("paperText"));
    setFont(font);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PaperText::sizeHint() const
{
    // Uses the same line spacing as paintLines(), so at this height the block fills the widget
    // exactly. No lines give a size of 0 x 0.
    const QFontMetrics metrics(font());
    int width = 0;
    for (const PaperLine &line : m_lines)
        width = qMax(width, metrics.horizontalAdvance(line.text));
    return {width, int(m_lines.size()) * metrics.lineSpacing()};
}

void PaperText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    paintLines(painter, rect(), m_lines, font(), m_alignment);
}

} // namespace sheet
} // namespace kavoru::ui
