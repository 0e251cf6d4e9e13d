#pragma once

#include "core/medicine_line.h"
#include "core/prescription_design.h"
#include "core/prescription_fields.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QSpacerItem;
class QVBoxLayout;

namespace kavoru::ui {

class PrescriptionDraft;

// Text broken into printed lines and painted as on paper.
namespace sheet {

// One printed line of a text: its characters (from `start` of the whole text) and whether it
// reads right to left.
struct PaperLine {
    QString text;
    int start = 0;
    int length = 0;
    bool rightToLeft = false;
};
// `text` broken into the lines it prints on at `width` pixels in `font`: a new line at every
// line break, words wrapped, a word wider than the width broken where it must. A right-to-left
// paragraph wraps at its own end: its first words are on its first line.
QList<PaperLine> breakLines(const QString &text, const QFont &font, int width);
// The lines joined by line breaks.
QString joinLines(const QList<PaperLine> &lines);

// Printed lines of text, one under the other at the font's line spacing: a right-to-left line
// stands at the right unless the block is centred.
class PaperText : public QWidget
{
    Q_OBJECT
public:
    PaperText(const QList<PaperLine> &lines, const QFont &font, const QColor &color, Qt::Alignment alignment,
              QWidget *parent);
    const QList<PaperLine> &lines() const { return m_lines; }
    QString text() const { return joinLines(m_lines); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PaperLine> m_lines;
    QColor m_color;
    Qt::Alignment m_alignment;
};
// Paints `lines` into `area` with `font`, `lineSpacing` apart, the block placed in `area` by
// the vertical part of `alignment`.
void paintLines(QPainter &painter, const QRect &area, const QList<PaperLine> &lines, const QFont &font,
                Qt::Alignment alignment);

} // namespace sheet
} // namespace kavoru::ui
