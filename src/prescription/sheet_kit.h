#pragma once

#include "core/medicine_line.h"
#include "core/prescription_design.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kavoru::ui {

class PrescriptionWorkflow;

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

// A line of dots filling whatever width it gets, cut at its end.
class DottedLeader : public QWidget
{
public:
    DottedLeader(const QColor &color, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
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
    bool elideNames = false;        // names end in an ellipsis instead of being clipped
    bool elideSpecialties = false;  // so do the specialties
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

// A one-line box of a sheet. While it is edited it behaves like any line edit; otherwise, and
// always in the capture, it shows its text from the first character, drawn smaller when it is
// wider than the box (down to a legible floor) and only then cut with an ellipsis at its end.
// Right-to-left values are drawn right to left inside the left-to-right sheet.
class SheetField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SheetField(QWidget *parent = nullptr);

    // The smallest pixel size a value is drawn at before it is cut.
    static int floorPixelSize(int pixelSize);
    // The text as drawn when not edited, and the font it is drawn in.
    QString shownText() const;
    QFont shownFont() const;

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

// A caption, a dotted leader and a small framed box for one held field, with an optional
// unit after the box. The box is `boxWidth` wide for the usual few characters and widens over
// the leader for a longer value, up to `widest`; beyond that the box draws it smaller.
struct DottedInputStyle {
    QFont captionFont;
    QColor captionColor;
    QFont boxFont;
    QColor leaderColor;
    QFont unitFont;
    int boxWidth = 40;
    int boxHeight = 24;
    int unitWidth = 22;
    int spacing = 4;
};
QWidget *dottedInput(PrescriptionWorkflow *workflow, const QString &caption, const QString &column,
                     const QString &unit, int availableWidth, const DottedInputStyle &style,
                     QWidget *parent);

// The add control of the Rx area: an add icon and a hint, on a background that turns light
// grey under the mouse. It paints itself left to right whatever direction the interface has.
class AddControl : public QAbstractButton
{
public:
    AddControl(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
    QSize sizeHint() const override;
    // The background under the mouse (light grey unless told otherwise).
    void setHoverColor(const QColor &color) { m_hover = color; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kPadding = 10;
    static constexpr int kIcon = 18;
    static constexpr int kGap = 8;
    QColor m_color;
    QColor m_hover{0xF3, 0xF4, 0xF6};
};

// One medicine line of the Rx area: a double click removes it from the prescription.
class MedicineItem : public QFrame
{
public:
    MedicineItem(int index, PrescriptionWorkflow *workflow, QWidget *parent);
    int index() const { return m_index; }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_index;
    PrescriptionWorkflow *m_workflow;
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
    bool m_holdsEveryLine = false;
    AddControl *m_add;
    QString m_watermark;
    QColor m_watermarkColor;
    int m_watermarkSize = 0;
    qreal m_watermarkOpacity = 0;
};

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

    PrescriptionSheet(PrescriptionWorkflow *workflow, int page, QWidget *parent = nullptr);

    // 0 for the first sheet, 1 for the first continuation, ...
    int page() const { return m_page; }
    bool isContinuation() const { return m_page > 0; }
    PrescriptionWorkflow *workflow() const { return m_workflow; }

    // Where this sheet holds its medicine lines.
    virtual sheet::RxArea *rxArea() const = 0;
    // The widget of the line at `index` of the prescription, made for this sheet's Rx area.
    virtual QWidget *buildLine(int index, const MedicineLine &line) = 0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrescriptionWorkflow *m_workflow;
    int m_page;
};

} // namespace kavoru::ui
