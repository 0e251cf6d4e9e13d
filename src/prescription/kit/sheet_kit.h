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

// The parts the prescription designs compose their printable sheets from. A sheet is printed
// material: it is always laid out left to right, and its parts paint the same on screen and
// in the capture for the PDF.
namespace sheet {

// Icons on a sheet are drawn sharp for the capture at three device pixels per logical pixel.
inline constexpr qreal kIconRatio = 3.0;

// The sheet's fonts, by pixel size: the Latin text face, and the local-script face ("Bahij",
// or its bundled substitute) for Pashto and Dari texts.
QFont latinFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);
QFont localFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);

// A transparent label in `font` and `color`.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// A one-line caption that ends in an ellipsis when it gets less room than it needs.
QLabel *caption(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// A tinted icon of `size` logical pixels.
QLabel *icon(const QString &name, const QColor &color, int size, QWidget *parent);
// A horizontal or vertical rule of `thickness` pixels.
QFrame *rule(Qt::Orientation orientation, int thickness, const QColor &color, QWidget *parent);

// A rule of a fractional thickness (1.5 unless told), centred in a box of whole pixels, so it
// stays sharp at the capture's three device pixels per pixel. A horizontal one fills its width,
// a vertical one its height.
class FineRule : public QWidget
{
public:
    FineRule(const QColor &color, QWidget *parent, Qt::Orientation orientation = Qt::Horizontal,
             qreal thickness = 1.5);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Qt::Orientation m_orientation;
    qreal m_thickness;
};
// The same, a vertical one `length` high when a length is given.
QWidget *fineRule(Qt::Orientation orientation, qreal thickness, const QColor &color, QWidget *parent,
                  int length = 0);

// A widget of `share` parts of its row's width, whatever its content asks for.
QWidget *shareCell(int share, QWidget *parent);
// A word-wrapping label of `share` parts of its row's width, its text centred at the top.
QLabel *centredCell(const QString &text, const QFont &font, const QColor &color, int share,
                    QWidget *parent);

// A line of dots filling whatever width it gets, cut at its end.
class DottedLeader : public QWidget
{
public:
    DottedLeader(const QColor &color, QWidget *parent, qreal letterSpacing = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_letterSpacing;
};

// The doctor's names on a letterhead: the English name over the English specialty (left,
// left-aligned) and the local name over the local specialty (right, right-aligned), each pair
// centred vertically in its column. The labels are named "nameEn", "specialtyEn",
// "nameLocal" and "specialtyLocal".
struct DoctorNamesStyle {
    QFont nameEn;
    QFont specialtyEn;
    QFont nameLocal;
    QFont specialtyLocal;
    QColor nameColor;
    QColor specialtyColor;
    int englishSpacing = 4;
    int localSpacing = 2;
    bool elideNames = false;        // names, and specialties that do not wrap, end in an
                                    // ellipsis instead of being clipped
    bool elideSpecialties = false;  // the specialties end in an ellipsis whatever the names do
    bool wrapSpecialties = false;   // specialties may take two lines
};
struct DoctorNames {
    QLabel *nameEn = nullptr;
    QLabel *specialtyEn = nullptr;
    QLabel *nameLocal = nullptr;
    QLabel *specialtyLocal = nullptr;
    QVBoxLayout *english = nullptr; // the left column, for the letterhead's row
    QVBoxLayout *local = nullptr;   // the right column

    void show(const HeaderValues &header) const;
};
DoctorNames doctorNames(const DoctorNamesStyle &style, QWidget *parent);
// The four labels alone, aligned as above, for a letterhead that arranges them its own way
// (`english` and `local` stay empty).
DoctorNames doctorNameLabels(const DoctorNamesStyle &style, QWidget *parent);

// The phone and the local address in a footer row of two equal halves pushed apart: "Phone: "
// and the phone on the left, "Address: " and the address on the right, each cut with an
// ellipsis when too long. The labels are named "phone" and "addressLocal".
struct ContactFooter {
    QWidget *widget = nullptr;
    QLabel *phone = nullptr;
    QLabel *address = nullptr;

    void show(const HeaderValues &header) const;
};
ContactFooter contactFooter(const QFont &phoneFont, const QFont &addressFont, const QColor &color,
                            QWidget *parent);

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
    PaperText(const QList<PaperLine> &lines, const QFont &font, const QColor &color,
              Qt::Alignment alignment, QWidget *parent);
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
    // The text as drawn on screen when not edited (its lines joined by line breaks), and the
    // font it is drawn in.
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
QWidget *paperInput(PrescriptionDraft *draft, const QString &caption, Field field,
                    const PaperInputStyle &style, QWidget *parent);

// A row of inputs (each a widget whose layout holds its caption, box and unit) sharing the
// row's width by fixed shares. An input whose value needs more than its share (a long patient
// name, a long date) takes room the others leave unused, so its value prints at full size
// instead of being drawn small or cut while a neighbour stands half empty. The row shares its
// width out again whenever a field of the prescription changes.
class SharedRow : public QWidget
{
public:
    SharedRow(PrescriptionDraft *draft, const QMargins &margins, int spacing, QWidget *parent);
    void addInput(QWidget *input, int share);
    // A separator (a bar) between two inputs, `space` on either side of it.
    void addSeparator(QWidget *separator, int space);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void share();

    QHBoxLayout *m_row;
    QList<QWidget *> m_inputs;
    QList<int> m_shares;
    int m_separators = 0;   // the width the separators and their spaces take
};

// A caption, a dotted leader and a small framed box for one held field, with an optional
// unit after the box. The box is `boxWidth` wide for the usual few characters and widens over
// the leader for a longer value, up to `widest`; beyond that the box draws it smaller.
struct DottedInputStyle {
    QFont captionFont;
    QColor captionColor;
    QFont boxFont;
    QColor leaderColor;
    qreal leaderSpacing = 0;    // between the dots
    QFont unitFont;
    int boxWidth = 40;
    int boxHeight = 24;
    int unitWidth = 22;
    int spacing = 4;
};
QWidget *dottedInput(PrescriptionDraft *draft, const QString &caption, Field field,
                     const QString &unit, int availableWidth, const DottedInputStyle &style,
                     QWidget *parent);

// A box of several lines for a held field ("record_" + column, named by `caption`), printed
// as it stands: no frame, no scroll bars, a transparent page behind it; Tab moves on to the
// next box instead of being typed. Its hint stays at the sheet's start edge on a right-to-left
// screen, and a note that begins in a right-to-left script is laid out from the right.
QPlainTextEdit *noteBox(PrescriptionDraft *draft, Field field, const QString &caption,
                        const QFont &font, QWidget *parent);

// The left column of the black-on-white designs, `width` wide: "Chief Complaint" (underlined)
// over a one-line box for the complaint; "Clinical Records" (underlined) over the dotted
// inputs "Bp:", "PR:", "RR:" and "T:"; "Others:" over a box for the diagnosis of any number of
// lines that fills the rest of the column. A continuation sheet keeps the column's room,
// empty (`empty`).
struct RecordsColumnStyle {
    QFont headingFont;              // the first two headings are drawn underlined
    QColor headingColor;
    QFont boxFont;                  // the complaint and diagnosis boxes
    QColor boxColor;
    QMargins boxMargins;            // inner margins of those two boxes
    DottedInputStyle reading;
    int top = 0;                    // above the first heading
    int headingGap = 8;             // between a heading and what it heads
    int readingGap = 8;             // between two dotted inputs
    int groupGap = 22;              // between the complaint and the readings
    int readingsEndGap = 22;        // between the readings and "Others:"
};
QWidget *recordsColumn(PrescriptionDraft *draft, bool empty, int width,
                       const RecordsColumnStyle &style, QWidget *parent);

// The head of an Rx table: the "Rx" mark centred, `markGap` below it the column titles, the
// first at the start of its share and the others centred in theirs. Object name "rxHead".
struct TableColumn {
    QString title;
    int share = 1;
};
struct TableHeadStyle {
    QFont markFont;
    QFont titleFont;
    QColor color;
    int markGap = 8;
    int cellSpacing = 8;            // between two cells, as in the lines
};
QWidget *rxTableHead(const QList<TableColumn> &columns, const TableHeadStyle &style, QWidget *parent);

// The add control of the Rx area: an add icon and a hint, on a background that turns light
// grey under the mouse. It paints itself left to right whatever direction the interface has.
class AddControl : public QAbstractButton
{
public:
    AddControl(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
    QSize sizeHint() const override;
    // The background under the mouse (light grey unless told otherwise).
    void setHoverColor(const QColor &color) { m_hover = color; }
    // Room around the icon and text, and the corners of the background under the mouse.
    void setInnerMargins(int horizontal, int vertical);
    void setCornerRadius(int radius) { m_radius = radius; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kIcon = 18;
    static constexpr int kGap = 8;
    QColor m_color;
    QColor m_hover{0xF3, 0xF4, 0xF6};
    int m_padding = 10;
    int m_vertical = 9;
    int m_radius = 6;
};

// One medicine line of the Rx area: a double click removes it from the prescription.
class MedicineItem : public QFrame
{
public:
    MedicineItem(int index, PrescriptionDraft *draft, QWidget *parent);
    int index() const { return m_index; }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_index;
    PrescriptionDraft *m_draft;
};

// The line number ("1. ", "12. ") in a box wide enough for two digits, so the line's text
// starts at the same place on every line.
QLabel *lineNumber(int index, const QFont &font, const QColor &color, QWidget *parent);

// A framed count box of a dose: the caption above, the count below, a fixed width.
struct TimeBoxStyle {
    QFont captionFont;
    QColor captionColor;
    QColor captionBackground;
    QFont countFont;
    QColor countColor;
    QColor border;
    int width = 36;
};
QWidget *timeBox(const QString &caption, const QString &count, const TimeBoxStyle &style,
                 QWidget *parent);

// The Rx area of a sheet: a header (the "Rx" mark or a table head), the medicine lines this
// sheet holds, and, on the last sheet, the add control. The lines keep their natural height;
// lines() tells how much room there is for them, so the sheets can share them out.
class RxArea : public QWidget
{
public:
    RxArea(QWidget *header, AddControl *add, const QMargins &margins, int spacing, QWidget *parent);

    // A faint picture drawn in the middle of the area, under the lines.
    void setWatermark(const QString &iconName, const QColor &color, int size, qreal opacity);
    // The room between the last line and the add control (the area's spacing unless told).
    void setAddSpacing(int spacing);
    // Puts the lines in a list that fills the area's free height, with the add control at the
    // area's foot. With `holdsEveryLine` the list takes every line and scrolls when they need
    // more room (a sheet on screen); otherwise it takes the lines that fit, like any Rx area.
    void setLinesList(bool holdsEveryLine);

    QWidget *linesBox() const { return m_linesBox; }
    AddControl *addControl() const { return m_add; }
    // The width the lines are laid out at.
    int linesWidth() const;
    // The height the lines may take on this sheet (the add control's room kept free).
    int linesCapacity() const;
    void clearLines();
    void appendLine(QWidget *line);
    QList<QWidget *> lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    QWidget *m_header;
    QWidget *m_linesBox;
    QVBoxLayout *m_lines;
    QSpacerItem *m_addGap;
    bool m_holdsEveryLine = false;
    AddControl *m_add;
    QString m_watermark;
    QColor m_watermarkColor;
    int m_watermarkSize = 0;
    qreal m_watermarkOpacity = 0;
};

// The Rx table of the letterhead designs: "Rx" centred over the column captions "Drug Name",
// "Qty" and the dose column (shares 5 : 1 : 2), and one row per medicine line: the number,
// name, second name and strength in one run with the usage under it, then the quantity and
// the dose, each centred under its caption. The head's captions are its labels in that order.
struct RxTableStyle {
    QColor ink;             // "Rx", the captions and the line numbers
    QColor name2Color;      // the second name in brackets
    QColor textColor;       // strength and usage
    QString doseCaption;
    int markSpacing = 8;    // between "Rx" and the captions
    int linePadding = 7;    // above and below each line
};
QWidget *rxTableHead(const RxTableStyle &style, QWidget *parent);
// The line at `index`; its labels are named "lineNames", "lineUsage" (only when the line has
// an instruction or timing), "lineQty" and "lineDose". A double click removes it.
MedicineItem *rxTableLine(int index, const MedicineLine &line, PrescriptionDraft *draft,
                          const RxTableStyle &style, QWidget *parent);

// The page of the black-on-white letterhead designs, inside a margin on every side: the
// letterhead; a dark rule; the patient line; the body filling the height (the left column, a
// thin vertical rule with room on either side, the Rx area taking the rest); a dark rule; the
// footer. Each design gives its own parts and numbers.
struct LetterheadPageParts {
    QWidget *letterhead = nullptr;
    QWidget *patientLine = nullptr;
    QWidget *leftColumn = nullptr;
    QWidget *rxArea = nullptr;
    QWidget *footer = nullptr;
};
struct LetterheadPageStyle {
    int margin = 40;
    QColor ruleColor;           // the two rules across the page
    int belowLetterhead = 0;    // between the letterhead and the first rule
    int abovePatientLine = 0;   // between the first rule and the patient line
    int belowPatientLine = 0;   // between the patient line and the body
    int columnGap = 0;          // on either side of the column rule
    QColor columnRuleColor;
    int aboveFooterRule = 0;    // between the body and the second rule
    int aboveFooter = 0;        // between the second rule and the footer
};
void letterheadPage(QWidget *sheet, const LetterheadPageParts &parts, const LetterheadPageStyle &style);

// The natural height of a line laid out at `width`.
int naturalHeight(QWidget *line, int width);

} // namespace sheet

// One printable sheet of a design, 794 x 1123 logical pixels, always left to right. A design
// makes its first sheet and, when the medicine lines do not fit, continuation sheets: the
// letterhead, patient strip and footer repeated, the clinical-record column left empty and the
// Rx numbering continued.
class PrescriptionSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 794;
    static constexpr int kHeight = 1123;

    PrescriptionSheet(PrescriptionDraft *draft, int page, QWidget *parent = nullptr);

    // 0 for the first sheet, 1 for the first continuation, ...
    int page() const { return m_page; }
    bool isContinuation() const { return m_page > 0; }
    PrescriptionDraft *draft() const { return m_draft; }

    // Where this sheet holds its medicine lines.
    virtual sheet::RxArea *rxArea() const = 0;
    // The widget of the line at `index` of the prescription, made for this sheet's Rx area.
    virtual QWidget *buildLine(int index, const MedicineLine &line) = 0;
    // True when the sheet's footer reaches its bottom edge: the page mark of a prescription
    // of several sheets then needs a band of its own below the footer.
    virtual bool needsPageMarkBand() const { return false; }

signals:
    // The doctor asked to add a medicine (the sheet's add control).
    void addMedicineRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrescriptionDraft *m_draft;
    int m_page;
};

} // namespace kavoru::ui
