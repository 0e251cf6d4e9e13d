#pragma once

#include "prescription/kit/paper_text.h"
#include "core/prescription_fields.h"

#include <QLineEdit>

class QHBoxLayout;
class QPlainTextEdit;

namespace kavoru::ui {

class PrescriptionDraft;

// The boxes of a sheet, each bound to a field of the draft.
namespace sheet {

// A one-line box of a sheet. While it is edited it behaves like any line edit; otherwise, and
// always in the capture, it shows its text from the first character, drawn smaller when it is
// wider than the box (down to a legible floor) and only then wrapped onto further lines, as
// many as the box's height holds. On paper the lines the box cannot hold continue on the next
// sheet (see SheetHost); on screen the last line held ends in an ellipsis. Right-to-left values
// are drawn right to left inside the left-to-right sheet, and wrap at their own end.
class SheetField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SheetField(QWidget *parent = nullptr);

    // The smallest pixel size a value is drawn at before it is wrapped.
    static int floorPixelSize(int pixelSize);
    // The text as drawn when not edited (its lines joined by line breaks; on screen the last
    // line held ends in an ellipsis when the box cannot hold the rest), and the font it is
    // drawn in.
    QString shownText() const;
    QFont shownFont() const;
    // Every line of the value at the shown font, and how many of them the box holds.
    QList<PaperLine> valueLines() const;
    int linesHeld() const;
    // The lines the box prints on paper, and the text it cannot hold (continued elsewhere).
    QList<PaperLine> printedLines() const;
    QString overflowText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QRect textArea() const;
};

// While a capture is being drawn: boxes paint as printed (no cursor, text from its start).
class CaptureScope
{
public:
    CaptureScope();
    ~CaptureScope();
    CaptureScope(const CaptureScope &) = delete;
    CaptureScope &operator=(const CaptureScope &) = delete;
    static bool active();
};

// The style sheet of a black-on-white sheet's boxes: no frames or fills of their own, text in
// `ink`; a paper input's box (sheetRole "paper") has a thin `underline` under it.
QString paperStyleSheet(const QColor &ink, const QColor &underline);

// A paper input: its caption, then a one-line box (object name "paper_" + column) filling the
// rest, with a thin line under it in place of a frame.
struct PaperInputStyle {
    QFont captionFont;
    QColor captionColor;
    QFont boxFont;
    int spacing = 6;
};
QWidget *paperInput(PrescriptionDraft *draft, const QString &caption, Field field, const PaperInputStyle &style,
                    QWidget *parent);

// A row of inputs (each a widget whose layout holds its caption, box and unit) sharing the
// row's width by fixed shares. An input whose value needs more than its share (a long patient
// name, a long date) takes room the others leave unused, so its value prints at full size
// instead of being drawn small or cut while a neighbour stands half empty. When the values
// together need more than the row's width, the first input (the patient's name) takes a line
// of its own above the others, and both lines print at full size. The row shares its width out
// again whenever a field of the prescription changes.
class SharedRow : public QWidget
{
public:
    SharedRow(PrescriptionDraft *draft, const QMargins &margins, int spacing, QWidget *parent);
    void addInput(QWidget *input, int share);
    // A separator (a bar) between two inputs, `space` on either side of it.
    void addSeparator(QWidget *separator, int space);
    // Whether the first input stands on a line of its own.
    bool isBroken() const { return m_broken; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // An input, or a separator with its space on either side.
    struct Part {
        QWidget *widget = nullptr;
        int share = 0;  // an input's
        int space = -1; // a separator's (-1: an input)
        bool isSeparator() const { return space >= 0; }
    };
    void share();
    // Puts the parts on one line, or the first input alone on the first line and the rest on
    // the second (the separator after the first input left out).
    void arrange(bool broken);
    // The width an input's value needs at full size.
    int need(const QWidget *input) const;
    // Shares `available` out over `inputs` by their shares and needs.
    void shareOut(const QList<int> &inputs, int available);

    QVBoxLayout *m_lines;
    QHBoxLayout *m_first;
    QHBoxLayout *m_second;
    QList<Part> m_parts;
    int m_spacing;
    bool m_broken = false;
};

// A caption, a dotted leader and a small framed box for one held field, with an optional
// unit after the box. The box is `boxWidth` wide for the usual few characters and widens over
// the leader for a longer value, up to `widest`; beyond that the box draws it smaller.
struct DottedInputStyle {
    QFont captionFont;
    QColor captionColor;
    QFont boxFont;
    QColor leaderColor;
    qreal leaderSpacing = 0; // between the dots
    QFont unitFont;
    int boxWidth = 40;
    int boxHeight = 24;
    int unitWidth = 22;
    int spacing = 4;
};
QWidget *dottedInput(PrescriptionDraft *draft, const QString &caption, Field field, const QString &unit,
                     int availableWidth, const DottedInputStyle &style, QWidget *parent);

// A box of several lines for a held field ("record_" + column, named by `caption`), printed
// as it stands: no frame, no scroll bars, a transparent page behind it; Tab moves on to the
// next box instead of being typed. Its hint stays at the sheet's start edge on a right-to-left
// screen, and a note that begins in a right-to-left script is laid out from the right.
QPlainTextEdit *noteBox(PrescriptionDraft *draft, Field field, const QString &caption, const QFont &font,
                        QWidget *parent);

// The left column of the black-on-white designs, `width` wide: "Chief Complaint" (underlined)
// over a one-line box for the complaint; "Clinical Records" (underlined) over the dotted
// inputs "Bp:", "PR:", "RR:" and "T:"; "Others:" over a box for the diagnosis of any number of
// lines that fills the rest of the column. A continuation sheet keeps the column's room,
// empty (`empty`).
struct RecordsColumnStyle {
    QFont headingFont; // the first two headings are drawn underlined
    QColor headingColor;
    QFont boxFont; // the complaint and diagnosis boxes
    QColor boxColor;
    QMargins boxMargins; // inner margins of those two boxes
    DottedInputStyle reading;
    int top = 0;             // above the first heading
    int headingGap = 8;      // between a heading and what it heads
    int readingGap = 8;      // between two dotted inputs
    int groupGap = 22;       // between the complaint and the readings
    int readingsEndGap = 22; // between the readings and "Others:"
};
QWidget *recordsColumn(PrescriptionDraft *draft, bool empty, int width, const RecordsColumnStyle &style,
                       QWidget *parent);

} // namespace sheet
} // namespace kavoru::ui
