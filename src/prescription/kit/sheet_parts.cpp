/*
 * Builds the small pieces a printed sheet is made of: fonts, text labels, icons, solid and
 * fractional rules, width-sharing cells and dotted leaders. Each builder creates its widget under
 * the parent it is given and sets colours on that widget alone, so a piece does not take its look
 * from the surrounding window. Lengths and widths are mostly left to the layout through size
 * policies, with only thicknesses and icon sizes fixed. Once a line has been composed from such
 * pieces, naturalHeight tells how tall it wants to be at a given width.
 */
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

namespace {

// Sets two palette roles because labels draw with WindowText while text-entry widgets draw with
// Text.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

QFont latinFont(int pixelSize, QFont::Weight weight, bool italic)
{
    // Named, so the sheets never depend on the application's default face.
    QFont f(QString::fromLatin1(kLatinFontFamily));
    // Pixels rather than points, so the size does not change with the screen's DPI setting.
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

QFont localFont(int pixelSize, QFont::Weight weight, bool italic)
{
    QFont f(QString::fromLatin1(kLocalFontFamily));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Sheet texts are names and values as typed: never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    setTextColor(l, color);
    // HexArgb writes the colour as #AARRGGBB, which carries its alpha along; opaque black becomes
    // #ff000000.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel *caption(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new ElidedLabel(parent);
    l->setText(text);
    l->setFont(font);
    setTextColor(l, color);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Never narrower than one letter and the ellipsis.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("W…")));
    return l;
}

QLabel *icon(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(iconPixmap(name, color, size, kIconRatio));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QFrame *rule(Qt::Orientation orientation, int thickness, const QColor &color, QWidget *parent)
{
    auto *r = new QFrame(parent);
    // Only the thickness is fixed. The length comes from the layout the rule is placed in.
    if (orientation == Qt::Horizontal)
        r->setFixedHeight(thickness);
    else
        r->setFixedWidth(thickness);
    r->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name(QColor::HexArgb)));
    return r;
}

FineRule::FineRule(const QColor &color, QWidget *parent, Qt::Orientation orientation, qreal thickness)
    : QWidget(parent)
    , m_color(color)
    , m_orientation(orientation)
    , m_thickness(thickness)
{
    // Widget sizes are whole pixels, so the box is rounded up to hold the full stroke: a thickness
    // of 1.5 gets a box 2 pixels across.
    const int across = int(std::ceil(thickness));
    if (orientation == Qt::Horizontal) {
        setFixedHeight(across);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(across);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void FineRule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The leftover space is halved to centre the stroke: 1.5 in a box of 2 starts at 0.25. QRectF
    // keeps that fraction, which an integer rectangle would lose.
    if (m_orientation == Qt::Horizontal)
        painter.fillRect(QRectF(0, (height() - m_thickness) / 2, width(), m_thickness), m_color);
    else
        painter.fillRect(QRectF((width() - m_thickness) / 2, 0, m_thickness, height()), m_color);
}

QWidget *fineRule(Qt::Orientation orientation, qreal thickness, const QColor &color, QWidget *parent, int length)
{
    auto *r = new FineRule(color, parent, orientation, thickness);
    // A length counts only for a vertical rule. Zero or less leaves it free to grow with its row.
    if (orientation == Qt::Vertical && length > 0)
        r->setFixedHeight(length);
    return r;
}

QWidget *shareCell(int share, QWidget *parent)
{
    auto *w = new QWidget(parent);
    // Ignored makes the layout disregard the content's width hints, so the stretch alone divides
    // the row. Shares of 2 and 3 in 500 free pixels get 200 and 300. The stretch in the policy
    // applies when the cell is added to a box layout without a stretch of its own.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(share);
    w->setSizePolicy(policy);
    return w;
}

QLabel *centredCell(const QString &text, const QFont &font, const QColor &color, int share, QWidget *parent)
{
    QLabel *l = label(text, font, color, parent);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(share);
    // Wrapped text gets taller as the cell gets narrower, so the policy declares that its height
    // depends on its width.
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    l->setAlignment(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

// --- dotted leader ---------------------------------------------------------------------------

DottedLeader::DottedLeader(const QColor &color, QWidget *parent, qreal letterSpacing)
    : QWidget(parent)
    , m_color(color)
    , m_letterSpacing(letterSpacing)
{
    // Asks for no width of its own, so the dots do not push their neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(16);
}

void DottedLeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    QFont font = latinFont(12);
    // Zero keeps the font's natural spacing.
    if (m_letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, m_letterSpacing);
    painter.setFont(font);
    painter.setPen(m_color);
    // Built once and shared by the leaders. The clip set above cuts off the dots that do not fit.
    static const QString dots(160, QLatin1Char('.'));
    painter.drawText(rect(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, dots);
}

// Wrapping layouts are asked for their height at this width, margins included, and never report
// less than the line's minimum height. A line without a layout answers for itself.
int naturalHeight(QWidget *line, int width)
{
    if (QLayout *layout = line->layout()) {
        // Brings the layout up to date first, so that recent changes to its content count in the
        // measurement.
        layout->activate();
        if (layout->hasHeightForWidth())
            return qMax(layout->totalHeightForWidth(width), line->minimumHeight());
        return layout->totalSizeHint().height();
    }
    return line->hasHeightForWidth() ? line->heightForWidth(width) : line->sizeHint().height();
}

} // namespace sheet
} // namespace kavoru::ui
