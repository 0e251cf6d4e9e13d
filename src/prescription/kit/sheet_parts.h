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

// Fonts, labels, rules and cells: the smallest parts of a printable sheet.
namespace sheet {

// Icons on a sheet are drawn sharp for the capture at three device pixels per logical pixel.
inline constexpr qreal kIconRatio = 3.0;

// The sheet's fonts, by pixel size: the Latin text face, and the local-script face ("Bahij",
// or its bundled substitute) for Pashto and Dari texts.
QFont latinFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);
QFont localFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);

// A transparent label in `font` and `color`, its text plain (never read as markup).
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
    FineRule(const QColor &color, QWidget *parent, Qt::Orientation orientation = Qt::Horizontal, qreal thickness = 1.5);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Qt::Orientation m_orientation;
    qreal m_thickness;
};
// The same, a vertical one `length` high when a length is given.
QWidget *fineRule(Qt::Orientation orientation, qreal thickness, const QColor &color, QWidget *parent, int length = 0);

// A widget of `share` parts of its row's width, whatever its content asks for.
QWidget *shareCell(int share, QWidget *parent);
// A word-wrapping label of `share` parts of its row's width, its text centred at the top.
QLabel *centredCell(const QString &text, const QFont &font, const QColor &color, int share, QWidget *parent);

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

// The natural height of a line laid out at `width`.
int naturalHeight(QWidget *line, int width);

} // namespace sheet
} // namespace kavoru::ui
