#pragma once

#include "core/prescription_design.h"

#include <QAbstractButton>
#include <QLineEdit>

class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace kavoru::ui {

class PrescriptionDraft;

// Where a sheet holds its medicine lines: the add control, the lines and the Rx table.
namespace sheet {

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
    int cellSpacing = 8; // between two cells, as in the lines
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
QWidget *timeBox(const QString &caption, const QString &count, const TimeBoxStyle &style, QWidget *parent);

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
    // The height the lines may take on this sheet (the add control's room kept free, but on
    // paper).
    int linesCapacity() const;
    // On paper the add control is left out, and its room goes to the lines.
    void setForPaper(bool forPaper);
    bool isForPaper() const { return m_forPaper; }
    void clearLines();
    // Takes the lines (and whatever else the lines' list holds) out of the area, hidden, to be
    // put on a sheet again or deleted by the caller.
    QList<QWidget *> takeLines();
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
    bool m_forPaper = false;
    int m_addSpacing = -1; // the gap set by setAddSpacing (-1: the area's spacing)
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
    QColor ink;        // "Rx", the captions and the line numbers
    QColor name2Color; // the second name in brackets
    QColor textColor;  // strength and usage
    QString doseCaption;
    int markSpacing = 8; // between "Rx" and the captions
    int linePadding = 7; // above and below each line
};
QWidget *rxTableHead(const RxTableStyle &style, QWidget *parent);
// The line at `index`; its labels are named "lineNames", "lineUsage" (only when the line has
// an instruction or timing), "lineQty" and "lineDose". A double click removes it.
MedicineItem *rxTableLine(int index, const MedicineLine &line, PrescriptionDraft *draft, const RxTableStyle &style,
                          QWidget *parent);

} // namespace sheet
} // namespace kavoru::ui
