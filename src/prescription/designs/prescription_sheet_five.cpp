/*
 * Builds a prescription sheet of fixed proportions from three bands: a letterhead with a floating
 * patient card, a body with the record boxes beside the Rx area, and a footer. The constructor
 * makes the bands in that order, then fills the doctor's details from the draft and refreshes them
 * on headerChanged. Input boxes are tied to the draft through sheet::bindField, and medicine lines
 * become cards through buildLine. The decorations are small widgets that paint themselves. The
 * same sheet is shown and captured, so painting asks CaptureScope what to leave out, and `m_use`
 * decides whether the lines stand in a scrolling list.
 */
#include "prescription/designs/prescription_sheet_five.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "widgets/soft_shadow.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kavoru::ui {
namespace {

using sheet::latinFont;
using sheet::localFont;

const QColor kDarkBlue(0x1E, 0x3A, 0x8A);
const QColor kTeal(0x0D, 0x94, 0x88);
const QColor kInk(0x0F, 0x17, 0x2A);
const QColor kCaption(0x64, 0x74, 0x8B);
const QColor kBackground(0xF8, 0xFA, 0xFC);
const QColor kRed(0xE8, 0x11, 0x23);

// The caption grey at a fraction of its strength (faint borders and rules).
QColor faintGrey(qreal opacity)
{
    QColor c = kCaption;
    c.setAlphaF(float(opacity));
    return c;
}

// Replaces the alpha instead of multiplying it, with `opacity` from 0 to 1. The colour is taken by
// value, so the shared constants stay opaque.
QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// Bands of the sheet's height.
constexpr int kLetterheadShare = 22;
// The three shares add up to 100 and serve as stretch factors in the sheet's layout. They hold
// only while each band ignores its own height hint, so a new band needs the same size policy.
constexpr int kBodyShare = 68;
constexpr int kFooterShare = 10;
// A part of the whole sheet's width, not of the room inside the body's margins: a sheet 700 wide
// has a column of 196.
constexpr qreal kLeftColumnPart = 0.28;
constexpr int kMinWidth = 320;

// A medicine card's columns: the medicine, the quantity, the dose.
constexpr int kNameShare = 5;
// The shares divide what the accent bar, the gaps and the delete button leave of a card: of 8
// parts the medicine takes 5, the quantity 1 and the dose 2.
constexpr int kQtyShare = 1;
constexpr int kDoseShare = 2;

const QString kWebAddress = QStringLiteral("www.example.com");

// Medicine names and strengths are put into rich text, where a bare "<" or "&" would be read as
// markup and could vanish from the print.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The patient card's soft shadow: the dark blue at 10 %, blurred 10 beyond the card.
constexpr int kCardShadowBlur = 10;
// The shadow is built on the first call and shared by later paints of each letterhead. With a blur
// of 10 the sigma is about 5.8, and twice that is about 11.6, which the factor 1.15 approximates
// as 11.5.
const SoftShadow &cardShadow()
{
    // The blur helper's radius is about twice the Gaussian's sigma (sigma ~ 0.58 blur).
    static const SoftShadow shadow(10, withOpacity(kDarkBlue, 0.10), 1.15 * kCardShadowBlur, kCardShadowBlur);
    return shadow;
}

// The letterhead band: dark blue with its bottom right corner curved, the teal wedge over its
// left part, and the patient card floating 20 in from the sides and 10 above the foot, with
// its soft shadow.
class Letterhead : public QWidget
{
public:
    explicit Letterhead(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("letterhead"));
    }

    // The card is placed by hand, outside the band's layout, so that it can float at the foot. Its
    // contents must be in place before this call, because its height comes from its size hint.
    void setCard(QWidget *card)
    {
        m_card = card;
        placeCard();
    }

    // The English specialty stands over the teal wedge, where no colour of the sheet reads
    // well: it is set in dark blue on a white plate (as the mark beside it), the plate as wide
    // as the text it draws.
    void setPlated(QLabel *label)
    {
        m_plated = label;
        // The margins move the label's text inwards by the same padding that paintEvent() adds
        // around the plate, so the text stays centred on the white.
        label->setContentsMargins(kPlatePadding, 1, kPlatePadding, 1);
    }

protected:
    // No layout holds the card, so each change of the band's size has to place it again.
    void resizeEvent(QResizeEvent *) override { placeCard(); }

    // Paints from back to front: band, wedge, plate, card shadow. The labels and the card are
    // child widgets and are drawn afterwards, over all of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal w = width();
        const qreal h = height();
        constexpr qreal r = 30;
        QPainterPath band;
        band.moveTo(0, 0);
        band.lineTo(w, 0);
        band.lineTo(w, h - r);
        // Qt counts angles anticlockwise from three o'clock, so 0 with a sweep of -90 turns from
        // the right side down to the foot. In a band of 700 x 200 the arc goes from (700, 170) to
        // (670, 200).
        band.arcTo(QRectF(w - 2 * r, h - 2 * r, 2 * r, 2 * r), 0, -90);
        band.lineTo(0, h);
        band.closeSubpath();
        painter.fillPath(band, kDarkBlue);

        QPainterPath wedge;
        // The slanted edge leans left on its way down: at a width of 700 it runs from x = 315 at
        // the top to x = 245 at the foot.
        wedge.addPolygon(QPolygonF{QPointF(0, 0), QPointF(0.45 * w, 0), QPointF(0.35 * w, h), QPointF(0, h)});
        wedge.closeSubpath();
        painter.fillPath(wedge.intersected(band), withOpacity(kTeal, 0.9));

        if (m_plated && m_plated->isVisible() && !m_plated->text().isEmpty()) {
            // The label fills its half of the row, which is usually much wider than its text, so
            // the plate is measured from the text. A text 90 wide gets a plate of 100, or the
            // label's width if that is smaller.
            const int textWidth = m_plated->fontMetrics().horizontalAdvance(m_plated->text());
            const QRect plate(m_plated->mapTo(this, QPoint(0, 0)),
                              QSize(qMin(m_plated->width(), textWidth + 2 * kPlatePadding), m_plated->height()));
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(plate, 4, 4);
        }

        // The shadow lies 4 lower than the card, so more of it shows below than above; the card
        // itself covers the middle.
        if (m_card)
            cardShadow().paint(painter, QRect(m_card->pos() + QPoint(0, 4), m_card->size()));
    }

private:
    void placeCard()
    {
        // The band can be resized before setCard() has been called.
        if (!m_card)
            return;
        const int cardHeight = m_card->sizeHint().height();
        // In a band of 700 x 200, a card 50 high stands at (20, 140) and is 660 wide. The lower
        // bound of 0 keeps the width from turning negative in a very narrow band.
        m_card->setGeometry(20, height() - 10 - cardHeight, qMax(0, width() - 40), cardHeight);
    }

    // Used both for the label's margins and for the plate's width; the two must stay equal.
    static constexpr int kPlatePadding = 5;
    QWidget *m_card = nullptr;
    QPointer<QLabel> m_plated;
};

// The footer band: dark blue with its top corners curved.
class FooterBand : public QWidget
{
public:
    explicit FooterBand(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("footer"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal r = 12;
        QPainterPath band;
        band.moveTo(0, height());
        band.lineTo(0, r);
        // From the left side, 180 with a sweep of -90 turns clockwise up to the top edge; the
        // second arc starts there at 90 and turns down to the right side. The foot keeps its
        // square corners, as it is the end of the sheet.
        band.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
        band.lineTo(width() - r, 0);
        band.arcTo(QRectF(width() - 2 * r, 0, 2 * r, 2 * r), 90, -90);
        band.lineTo(width(), height());
        band.closeSubpath();
        painter.fillPath(band, kDarkBlue);
    }
};

// A fixed QR-like symbol, 22 square, in a white box with rounded corners: three finder
// squares, the timing rows and a fixed scatter of modules. It encodes nothing and is the same
// on every sheet.
class QrSymbol : public QWidget
{
public:
    explicit QrSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("qrSymbol"));
        // The symbol of 22 and a padding of 3 on each side make a box 28 square.
        setFixedSize(kSymbol + 2 * kPadding, kSymbol + 2 * kPadding);
    }

    // Whether the module at row `r`, column `c` of the 21 x 21 grid is dark.
    static bool dark(int r, int c)
    {
        // `d` is the larger of the row and column distances from the centre (3, 3), so equal
        // values form square rings: 3 is the dark outer ring, 2 the light one and 0 to 1 the dark
        // centre. (0, 4) gives 3 and is dark, (1, 3) gives 2 and is light.
        auto finder = [](int row, int col) {
            // A 7 x 7 finder: the outer ring and the 3 x 3 centre.
            const int d = qMax(qAbs(row - 3), qAbs(col - 3));
            return d == 3 || d <= 1;
        };
        // The order of the tests matters: the finders come before the separators, whose wider
        // ranges include them, and the timing rows before the scatter, which takes whatever is
        // left.
        if (r < 7 && c < 7)
            return finder(r, c);
        // Columns 14 to 20 are shifted to 0 to 6, so one finder function serves three corners.
        if (r < 7 && c >= kModules - 7)
            return finder(r, c - (kModules - 7));
        if (r >= kModules - 7 && c < 7)
            return finder(r - (kModules - 7), c);
        // The light separators around the finders.
        if ((r < 8 && (c < 8 || c >= kModules - 8)) || (r >= kModules - 8 && c < 8))
            return false;
        // Between the separators the modules alternate: in row 6, column 8 adds up to 14 and is
        // dark, column 9 adds up to 15 and is light.
        if (r == 6 || c == 6)
            return (r + c) % 2 == 0;
        // A fixed scatter: about half the modules dark.
        const unsigned h = unsigned(r * 73 + c * 151 + r * c * 29) * 2654435761u;
        return (h >> 13) & 1u;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect(), 4, 4);
        // A module is 22/21, about 1.05, wide, so its edges fall between pixels. Antialiasing
        // would blend those edges and leave pale seams between neighbouring dark modules.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const qreal module = qreal(kSymbol) / kModules;
        for (int r = 0; r < kModules; ++r)
            for (int c = 0; c < kModules; ++c)
                if (dark(r, c))
                    painter.fillRect(QRectF(kPadding + c * module, kPadding + r * module, module, module), kDarkBlue);
    }

private:
    static constexpr int kModules = 21;
    static constexpr int kSymbol = 22;
    static constexpr int kPadding = 3;
};

// The teal bar at the start of a medicine card, its left corners curved.
class AccentBar : public QWidget
{
public:
    explicit AccentBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(3, 35);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(kTeal);
        // The rectangle is drawn 6 wider than the bar and clipped to it, so the right-hand corners
        // fall outside and only the left ones look curved.
        painter.drawRoundedRect(QRectF(0, 0, width() + 6, height()), 6, 3);
    }
};

// The add control of this sheet: a small add icon and the text, inside a faint dark blue
// frame with rounded corners; under the mouse the background turns faintly blue.
class FramedAddControl : public sheet::AddControl
{
public:
    explicit FramedAddControl(QWidget *parent)
        : sheet::AddControl(QStringLiteral("Add New Medicine"), latinFont(10, QFont::Bold), kDarkBlue, parent)
    {
        setHoverColor(withOpacity(kDarkBlue, 0.05));
    }

    // The width is 12 + 11 + 6 + 12 = 41 plus the text. paintEvent() places the icon and the text
    // with the same constants, so the hint and the drawing have to change together.
    QSize sizeHint() const override
    {
        return {kPaddingX + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + kPaddingX,
                qMax(kIcon, fontMetrics().height()) + 2 * kPaddingY};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The frame keeps the hinted size even when the layout gives the control more room, and
        // shrinks with it when there is less. The inset of half a pixel centres the pen of width 1
        // on whole pixels, so the straight sides stay sharp.
        const QRectF frame = QRectF(QPointF(0, 0), QSizeF(sizeHint().boundedTo(size()))).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withOpacity(kDarkBlue, 0.3), 1));
        // The hover tint is left out during a capture, so the place of the mouse does not show on
        // the printed page.
        painter.setBrush(underMouse() && !sheet::CaptureScope::active() ? withOpacity(kDarkBlue, 0.05)
                                                                        : QColor(Qt::transparent));
        painter.drawRoundedRect(frame, 6, 6);
        // The frame is 1 lower than the control because of the inset. With a control 26 high it is
        // 25, so the icon starts at (25 - 11) / 2 + 1 = 8.
        const int y = (int(frame.height()) - kIcon) / 2 + 1;
        painter.drawPixmap(QRect(kPaddingX, y, kIcon, kIcon),
                           iconPixmap(QStringLiteral("add"), kDarkBlue, kIcon, sheet::kIconRatio));
        painter.setPen(kDarkBlue);
        // The absolute alignment and forced direction keep the text right after the icon even when
        // the application runs right to left. The rectangle may reach past the frame, which does
        // not matter for left-aligned text.
        painter.drawText(QRectF(kPaddingX + kIcon + kGap, 0, frame.width(), frame.height() + 1),
                         Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine
                             | Qt::TextForceLeftToRight,
                         text());
    }

private:
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 6;
    static constexpr int kIcon = 11;
    static constexpr int kGap = 6;
};

// A column of a card that takes `share` parts of the card's width.
void setShare(QWidget *w, int share)
{
    // The Ignored policy drops the width hint, so the shares alone set the columns and a long
    // medicine name cannot push the quantity and dose out of line with the other cards.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHorizontalStretch(share);
    w->setSizePolicy(policy);
}

// A small caption over a bold value, both centred.
QWidget *captionOver(const QString &captionText, const QString &value, const QColor &valueColor, qreal valueSpacing,
                     const char *valueName, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(0);
    QLabel *captionLabel = sheet::label(captionText, latinFont(7), kCaption, w);
    QFont valueFont = latinFont(11, QFont::Bold);
    valueFont.setLetterSpacing(QFont::AbsoluteSpacing, valueSpacing);
    QLabel *valueLabel = sheet::caption(value, valueFont, valueColor, w);
    // The name goes to the value's label, not to the container, which the caller may name itself.
    valueLabel->setObjectName(QString::fromLatin1(valueName));
    for (QLabel *l : {captionLabel, valueLabel}) {
        l->setAlignment(Qt::AlignCenter);
        column->addWidget(l);
    }
    return w;
}

} // namespace

PrescriptionSheetFive::PrescriptionSheetFive(PrescriptionDraft *draft, int page, const QSize &size, Use use,
                                             QWidget *parent)
    : PrescriptionSheet(draft, page, parent)
    , m_use(use)
{
    // The size has to be set before the bands are built, because buildBody() takes the left
    // column's width from width().
    setFixedSize(size);
    // The boxes are part of the printed page: their frames are the sheet's own.
    setStyleSheet(QStringLiteral(
                      "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
                      " color: %1; selection-background-color: #BFDBFE; selection-color: %1; }"
                      "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
                      "QLineEdit[sheetRole=\"vital\"], QLineEdit[sheetRole=\"vital\"]:focus {"
                      " border-bottom: 1px solid %2; padding: 0 0 2px 0; }"
                      "QPlainTextEdit[sheetRole=\"box\"], QPlainTextEdit[sheetRole=\"box\"]:focus {"
                      " background: white; border: 1px solid %3; border-radius: 6px; padding: 4px; }"
                      "QPlainTextEdit[sheetRole=\"box\"]:focus { border: 1px solid %4; }")
                      .arg(kInk.name(), faintGrey(0.3).name(QColor::HexArgb), faintGrey(0.2).name(QColor::HexArgb),
                           withOpacity(kTeal, 0.6).name(QColor::HexArgb)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch factors divide the height: a sheet 1000 high gets bands of 220, 680 and 100.
    layout->addWidget(buildLetterhead(), kLetterheadShare);
    layout->addWidget(buildBody(), kBodyShare);
    layout->addWidget(buildFooter(), kFooterShare);

    // The signal reports later changes only, so the present values are shown here first. It must
    // follow buildLetterhead() and buildFooter(), which create the labels it fills.
    showHeader();
    connect(draft, &PrescriptionDraft::headerChanged, this, &PrescriptionSheetFive::showHeader);
    // Only the sheet on screen follows a new card by scrolling; for other uses the lines are not
    // put in a list.
    if (m_use == Use::Screen)
        connect(draft, &PrescriptionDraft::linesChanged, this, &PrescriptionSheetFive::revealNewCard);
}

// Gives the full width only when more than that is available; otherwise 20 is kept free, down to a
// smallest width of 320. Below the full width, 500 available gives 480, and 330 gives 320 rather
// than 310.
QSize PrescriptionSheetFive::sizeFor(int availableWidth)
{
    const int w = availableWidth > kFullWidth ? kFullWidth : qMax(kMinWidth, availableWidth - 20);
    // The small amount taken off before rounding up absorbs floating-point error: a product that
    // should be 1000 but comes out a hair above it would otherwise give 1001.
    return {w, int(std::ceil(kAspect * w - 1e-9))};
}

int PrescriptionSheetFive::capturedPixelHeight(int width, qreal devicePixelRatio)
{
    // Computed from the width and the pixel ratio in one step and rounded to the nearest pixel.
    // Scaling the height from sizeFor() instead would multiply its rounding up by the ratio.
    return int(std::lround(kAspect * width * devicePixelRatio));
}

void PrescriptionSheetFive::paintEvent(QPaintEvent *)
{
    // The light grey ground is the page's, not the sheet's: a capture leaves it out, so what
    // nothing paints prints white.
    if (sheet::CaptureScope::active())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
}

void PrescriptionSheetFive::resizeEvent(QResizeEvent *event)
{
    PrescriptionSheet::resizeEvent(event);
    // The column has a fixed width and does not follow the sheet by itself. The pointer is checked
    // because the column exists only once the body has been built.
    if (m_leftColumn)
        m_leftColumn->setFixedWidth(qRound(kLeftColumnPart * width()));
}

// --- letterhead ------------------------------------------------------------------------------

QWidget *PrescriptionSheetFive::buildLetterhead()
{
    auto *band = new Letterhead(this);
    // With its height hint ignored, the band gets exactly its share; otherwise its contents would
    // influence how the sheet is divided. The body and the footer do the same.
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    sheet::DoctorNamesStyle style;
    style.nameEn = latinFont(14, QFont::Bold);
    style.nameEn.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    style.specialtyEn = latinFont(9, QFont::DemiBold);
    style.nameLocal = localFont(15, QFont::Bold);
    style.specialtyLocal = localFont(9);
    // Both specialties read at least 4.5 : 1 against what is behind them: the local one white
    // on dark blue, the English one dark blue on its white plate over the wedge.
    style.nameColor = Qt::white;
    style.specialtyColor = Qt::white;
    style.englishSpacing = 2;
    style.localSpacing = 2;
    style.elideNames = true;
    style.elideSpecialties = true;
    m_names = sheet::doctorNames(style, band);
    // The shared style makes both specialties white, so the English one is recoloured afterwards.
    // Its own palette is copied and changed in one role, which leaves the others as they were.
    QPalette plated = m_names.specialtyEn->palette();
    plated.setColor(QPalette::WindowText, kDarkBlue);
    m_names.specialtyEn->setPalette(plated);
    // The transparent background lets the plate show through, since the band paints that plate
    // behind the label.
    m_names.specialtyEn->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kDarkBlue.name()));
    band->setPlated(m_names.specialtyEn);

    // The medical-information mark in its white box.
    auto *mark = new QFrame(band);
    mark->setObjectName(QStringLiteral("letterheadMark"));
    // The selector names this one frame; a bare rule would also reach the icon inside it. The
    // cards below are styled the same way.
    mark->setStyleSheet(QStringLiteral("QFrame#letterheadMark { background: white; border-radius: 8px; }"));
    auto *markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(6, 6, 6, 6);
    markLayout->addWidget(sheet::icon(QStringLiteral("medical_services"), kDarkBlue, 24, mark));

    auto *left = new QHBoxLayout;
    left->setSpacing(10);
    left->addWidget(mark, 0, Qt::AlignTop);
    left->addLayout(m_names.english, 1);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // Equal stretch gives the English and the local names half of the row each.
    row->addLayout(left, 1);
    row->addLayout(m_names.local, 1);

    auto *column = new QVBoxLayout(band);
    column->setContentsMargins(20, 15, 20, 0);
    column->setSpacing(0);
    column->addLayout(row);
    // The stretch holds the names at the top and leaves the foot of the band free for the card,
    // which this layout knows nothing about.
    column->addStretch(1);

    // The card is made after the names, so it stacks above them and stays readable if the band is
    // too low for both.
    band->setCard(buildPatientCard(band));
    return band;
}

QWidget *PrescriptionSheetFive::buildPatientCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("patientCard"));
    card->setStyleSheet(QStringLiteral("QFrame#patientCard { background: white; border-radius: 10px; }"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(15, 8, 15, 8);
    row->setSpacing(0);
    struct Input {
        const char *caption;
        Field field;
        int share;
    };
    // The last number is the input's share of the width. On a sheet 700 wide the card is 660; less
    // the margins of 30 and three separators of 17, 579 is left for 7 parts, so the patient's name
    // gets about 248 and the age about 83.
    static constexpr Input kInputs[] = {{"Patient Name:", Field::PatientName, 3},
                                        {"Age/Sex:", Field::Age, 1},
                                        {"Weight:", Field::Weight, 1},
                                        {"Date:", Field::VisitDate, 2}};
    bool first = true;
    for (const Input &input : kInputs) {
        if (!first) {
            row->addSpacing(8);
            QFrame *rule = sheet::rule(Qt::Vertical, 1, faintGrey(0.3), card);
            rule->setFixedHeight(20);
            row->addWidget(rule, 0, Qt::AlignVCenter);
            row->addSpacing(8);
        }
        first = false;
        row->addWidget(buildModernFloatingInput(QString::fromLatin1(input.caption), input.field, card), input.share);
    }
    return card;
}

QWidget *PrescriptionSheetFive::buildModernFloatingInput(const QString &caption, Field field, QWidget *parent)
{
    auto *input = new QWidget(parent);
    // Ignoring the width hint leaves the division of the card to the shares alone, whatever the
    // captions need.
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(input);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(sheet::caption(caption, latinFont(8, QFont::Bold), kCaption, input));
    auto *box = new sheet::SheetField(input);
    box->setObjectName(QStringLiteral("card_") + fieldName(field));
    // The style sheet has no rule for this role, so the box keeps the general look without a
    // border, unlike the "vital" and "box" roles.
    box->setProperty("sheetRole", QStringLiteral("card"));
    box->setFont(latinFont(11, QFont::Bold));
    box->setAccessibleName(caption);
    // An explicit minimum takes the place of the line edit's own, so the narrow inputs can shrink
    // on a small sheet.
    box->setMinimumWidth(16);
    sheet::bindField(draft(), box, field);
    layout->addWidget(box);
    return input;
}

// --- body ------------------------------------------------------------------------------------

QWidget *PrescriptionSheetFive::buildBody()
{
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(20, 15, 20, 10);
    row->setSpacing(0);
    m_leftColumn = buildLeftColumn(body);
    // On a sheet 700 wide the body has 660 inside its margins. The column takes 196 and the rule
    // with its gaps 25, which leaves 439 for the Rx area.
    m_leftColumn->setFixedWidth(qRound(kLeftColumnPart * width()));
    row->addWidget(m_leftColumn);
    row->addSpacing(12);
    row->addWidget(sheet::rule(Qt::Vertical, 1, faintGrey(0.3), body));
    row->addSpacing(12);
    row->addWidget(buildRxArea(body), 1);
    return body;
}

QWidget *PrescriptionSheetFive::buildLeftColumn(QWidget *parent)
{
    auto *columnWidget = new QWidget(parent);
    columnWidget->setObjectName(QStringLiteral("leftColumn"));
    // A continuation sheet keeps the column's room, empty.
    if (isContinuation())
        return columnWidget;

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString complaint = QStringLiteral("Chief Complaint");
    column->addWidget(buildSectionTitle(complaint, columnWidget));
    column->addWidget(buildModernInputBox(Field::Complaint, complaint, 45, columnWidget));
    column->addSpacing(10);

    column->addWidget(buildSectionTitle(QStringLiteral("Vitals & Signs"), columnWidget));
    struct Vital {
        const char *caption;
        Field field;
        const char *unit;
    };
    static constexpr Vital kVitals[] = {{"BP", Field::Bp, "mmHg"},
                                        {"Pulse", Field::Br, "bpm"},
                                        {"Resp", Field::Rr, "bpm"},
                                        {"Temp", Field::Temperature, "°C"}};
    // The unit is read as UTF-8 because the degree sign takes two bytes there; fromLatin1 would
    // turn it into two characters.
    for (const Vital &v : kVitals)
        column->addWidget(
            buildModernVitalRow(QString::fromLatin1(v.caption), v.field, QString::fromUtf8(v.unit), columnWidget));
    column->addSpacing(10);

    const QString diagnosis = QStringLiteral("Diagnosis / Notes");
    column->addWidget(buildSectionTitle(diagnosis, columnWidget));
    // A height of 0 together with the stretch lets this box take whatever the complaint and the
    // vitals leave of the column.
    column->addWidget(buildModernInputBox(Field::Diagnosis, diagnosis, 0, columnWidget), 1);
    return columnWidget;
}

QLabel *PrescriptionSheetFive::buildSectionTitle(const QString &text, QWidget *parent)
{
    QFont font = latinFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // Only the title is put in capitals; callers use the unchanged text as the accessible name of
    // the box below it.
    QLabel *title = sheet::label(text.toUpper(), font, kDarkBlue, parent);
    title->setObjectName(QStringLiteral("sectionTitle"));
    title->setContentsMargins(0, 0, 0, 4);
    return title;
}

QWidget *PrescriptionSheetFive::buildModernVitalRow(const QString &caption, Field field, const QString &unit,
                                                    QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("vitalRow"));
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 5);
    row->setSpacing(0);
    row->addWidget(sheet::label(caption, latinFont(10, QFont::DemiBold), kCaption, rowWidget), 0, Qt::AlignVCenter);
    // Pushes the box and its unit to the right edge, so that the rows line up whatever the length
    // of their captions.
    row->addStretch(1);

    auto *box = new sheet::SheetField(rowWidget);
    box->setObjectName(QStringLiteral("vital_") + fieldName(field));
    // Style sheet selectors read this property when the widget is polished. Setting it after the
    // box has been shown would not change its look without polishing it again.
    box->setProperty("sheetRole", QStringLiteral("vital"));
    box->setFont(latinFont(11, QFont::Bold));
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(40);
    box->setAccessibleName(caption);
    sheet::bindField(draft(), box, field);
    row->addWidget(box, 0, Qt::AlignVCenter);
    row->addSpacing(3);

    const QFont unitFont = latinFont(8);
    QLabel *unitLabel = sheet::label(unit, unitFont, kCaption, rowWidget);
    // Every unit as wide as the widest, so the boxes stand one under the other.
    unitLabel->setFixedWidth(QFontMetrics(unitFont).horizontalAdvance(QStringLiteral("mmHg")) + 1);
    row->addWidget(unitLabel, 0, Qt::AlignVCenter);
    return rowWidget;
}

QPlainTextEdit *PrescriptionSheetFive::buildModernInputBox(Field field, const QString &caption, int height,
                                                           QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QStringLiteral("record_") + fieldName(field));
    box->setProperty("sheetRole", QStringLiteral("box"));
    box->setAccessibleName(caption);
    box->setFont(latinFont(10));
    // Tab moves on to the next box, as everywhere on the sheet.
    box->setTabChangesFocus(true);
    // The box is part of the printed page, where a scroll bar would show. Text longer than the box
    // is reached by moving the cursor and is cut off in print.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->viewport()->setAutoFillBackground(false);
    // A text document has a margin of its own; removing it leaves the 4 of padding from the style
    // sheet as the only inset.
    box->document()->setDocumentMargin(0);
    // A positive height is fixed; 0 means that the layout decides, so the height hint is ignored
    // as well.
    if (height > 0)
        box->setFixedHeight(height);
    else
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    sheet::bindField(draft(), box, field);
    return box;
}

// --- Rx area ---------------------------------------------------------------------------------

QWidget *PrescriptionSheetFive::buildRxArea(QWidget *parent)
{
    auto *head = new QWidget(parent);
    head->setObjectName(QStringLiteral("rxHead"));
    auto *headRow = new QHBoxLayout(head);
    // With the area's spacing of 6, 8 between the head and the cards.
    headRow->setContentsMargins(0, 0, 0, 2);
    headRow->setSpacing(0);
    headRow->addWidget(sheet::label(QStringLiteral("Rx"), latinFont(30, QFont::Bold, true), kDarkBlue, head), 0,
                       Qt::AlignVCenter);
    headRow->addStretch(1);
    QLabel *badge = sheet::label(QStringLiteral("E-PRESCRIPTION"), latinFont(9, QFont::Bold), kTeal, head);
    badge->setObjectName(QStringLiteral("rxBadge"));
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 3px 8px;")
                             .arg(kTeal.name(), withOpacity(kTeal, 0.1).name(QColor::HexArgb)));
    headRow->addWidget(badge, 0, Qt::AlignVCenter);

    auto *add = new FramedAddControl(parent);
    connect(add, &QAbstractButton::clicked, this, &PrescriptionSheet::addMedicineRequested);
    // Line cards are made inside this area and measured against its width, so it has to exist
    // before buildLine() is called.
    m_rx = new sheet::RxArea(head, add, QMargins(0, 0, 0, 0), 6, parent);
    // The scrolling list is for the screen only. showsEveryCard() and revealNewCard() look it up
    // by its object name and return early when it is missing.
    m_rx->setLinesList(m_use == Use::Screen);
    m_rx->setWatermark(QStringLiteral("local_hospital"), kDarkBlue, 180, 0.03);
    return m_rx;
}

QWidget *PrescriptionSheetFive::buildLine(int index, const MedicineLine &line)
{
    return buildModernMedicineCard(index, line);
}

// Builds one card from left to right: accent bar, medicine, quantity, dose, delete button. The
// card is a snapshot of `line`; nothing in it follows later changes, so a changed line needs a new
// card.
QWidget *PrescriptionSheetFive::buildModernMedicineCard(int index, const MedicineLine &line)
{
    // The card and the 6 of space below it.
    auto *item = new QWidget(m_rx->linesBox());
    item->setObjectName(QStringLiteral("medicineCard"));
    item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *outer = new QVBoxLayout(item);
    outer->setContentsMargins(0, 0, 0, 6);
    outer->setSpacing(0);
    auto *card = new QFrame(item);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(QStringLiteral("QFrame#card { background: white; border: 1px solid %1; border-radius: 6px; }")
                            .arg(faintGrey(0.2).name(QColor::HexArgb)));
    outer->addWidget(card);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(1, 1, 2, 1);
    row->setSpacing(0);
    row->addWidget(new AccentBar(card), 0, Qt::AlignVCenter);
    row->addSpacing(8);

    // The medicine: number, name and strength; under it the usage.
    auto *nameCell = new QWidget(card);
    setShare(nameCell, kNameShare);
    auto *nameColumn = new QVBoxLayout(nameCell);
    nameColumn->setContentsMargins(0, 4, 0, 4);
    nameColumn->setSpacing(2);
    // The name is filled in last on purpose: each arg() call replaces the lowest placeholder left
    // in the whole string, so a "%1" inside a name filled in earlier would be replaced too.
    // `index` counts from 0, so the first card reads "1."
    QString run = QStringLiteral("<span style='color:%1; font-size:11px; font-weight:bold;'>%2. </span>"
                                 "<span style='font-weight:bold;'>%3</span>")
                      .arg(kTeal.name())
                      .arg(index + 1)
                      .arg(escaped(line.name));
    if (!line.mg.isEmpty())
        run += QStringLiteral("&nbsp;&nbsp;<span style='color:%1; font-size:10px;'>%2</span>")
                   .arg(kCaption.name(), escaped(line.mg));
    // The paragraph's direction is fixed, so the number stays at the left even when the name
    // begins with right-to-left letters.
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), nameCell);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(latinFont(12));
    names->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(kInk.name()));
    nameColumn->addWidget(names);

    // The dash appears only between two filled parts: "A" and "B" give "A - B", one part alone
    // stands without it, and with neither the whole usage row is left out.
    QString usage = line.instruction;
    if (!line.instruction.isEmpty() && !line.timing.isEmpty())
        usage += QStringLiteral(" - ");
    usage += line.timing;
    if (!usage.isEmpty()) {
        auto *usageRow = new QHBoxLayout;
        usageRow->setSpacing(3);
        usageRow->addWidget(sheet::icon(QStringLiteral("info"), kTeal, 9, nameCell), 0, Qt::AlignVCenter);
        QLabel *usageLabel = sheet::caption(i18n::isolateRightToLeft(usage), localFont(9), kCaption, nameCell);
        usageLabel->setObjectName(QStringLiteral("lineUsage"));
        usageLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        // A long usage asks for no extra width, so it stays within the medicine's column.
        usageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        usageRow->addWidget(usageLabel, 1);
        nameColumn->addLayout(usageRow);
    }
    row->addWidget(nameCell, kNameShare);

    QWidget *qty = captionOver(QStringLiteral("Qty"), line.qty, kInk, 0, "lineQty", card);
    setShare(qty, kQtyShare);
    // Naming only a vertical alignment centres the cell in height but still fills the column's
    // width. The stretch given here takes precedence over the one from setShare(), so both use the
    // same constant.
    row->addWidget(qty, kQtyShare, Qt::AlignVCenter);

    QWidget *dose = captionOver(QStringLiteral("Dose"), line.dose, kDarkBlue, 0.5, "lineDose", card);
    dose->setObjectName(QStringLiteral("doseBox"));
    // A plain QWidget does not paint a style sheet background unless this attribute is set; the
    // grey dose box would be missing.
    dose->setAttribute(Qt::WA_StyledBackground);
    dose->setStyleSheet(
        QStringLiteral("QWidget#doseBox { background: %1; border-radius: 4px; }").arg(kBackground.name()));
    setShare(dose, kDoseShare);
    row->addWidget(dose, kDoseShare, Qt::AlignVCenter);
    row->addSpacing(6);

    // One click removes the card's line; the button is printed as it is shown.
    auto *remove = new QToolButton(card);
    sheet::markEditingAid(remove);
    remove->setObjectName(QStringLiteral("deleteLine"));
    remove->setIcon(icon(QStringLiteral("delete"), kRed, 11));
    remove->setIconSize(QSize(11, 11));
    remove->setFixedSize(22, 22);
    remove->setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the keyboard focus in the box being edited, and Tab passes the
    // button by.
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setToolTip(i18n::tr("delete_tooltip"));
    remove->setAccessibleName(i18n::tr("delete_tooltip"));
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                         "QToolButton:hover { background: #FDE8EA; border-radius: 4px; }"));
    connect(remove, &QToolButton::clicked, draft(), [draft = draft(), index] { draft->removeLine(index); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    // As high as its text needs at the list's width: a wrapping label's own size hint would
    // make the card, and the list, taller than what it shows.
    item->setFixedHeight(sheet::naturalHeight(item, m_rx->linesWidth()));
    return item;
}

// True when the list stands at its top and the cards fit its viewport, so that none is hidden or
// cut. Without a list the answer is false.
bool PrescriptionSheetFive::showsEveryCard() const
{
    const auto *list = m_rx->findChild<QScrollArea *>(QStringLiteral("medicineList"));
    if (!list)
        return false;
    // The cards' heights are fixed when they are made, whether or not the list has been laid
    // out since.
    int needed = 0;
    // setFixedHeight() also sets the minimum height, so this is the card's real height with the 6
    // of space below it. Three cards of 50 need 150: a viewport of 150 is enough, one of 149 is
    // not.
    for (const QWidget *card : m_rx->lines())
        needed += card->minimumHeight();
    return list->verticalScrollBar()->value() == 0 && needed <= list->viewport()->height();
}

// A card added on screen stands at the end of the list: scroll it into view.
void PrescriptionSheetFive::revealNewCard()
{
    // The count is compared with the last one seen, so edits and removals do not move the list. It
    // is stored on each change: going from 5 lines to 4 and back to 5 counts as an addition.
    const int count = int(draft()->lines().size());
    const bool added = count > m_shownLines;
    m_shownLines = count;
    if (!added)
        return;
    auto *list = m_rx->findChild<QScrollArea *>(QStringLiteral("medicineList"));
    if (!list)
        return;
    // The scroll range grows only when the new card has been laid out; setting the value at once
    // would stop at the old maximum. With the list as context, the call is dropped if the list is
    // deleted first.
    QTimer::singleShot(0, list, [list] { list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum()); });
}

// --- footer ----------------------------------------------------------------------------------

QWidget *PrescriptionSheetFive::buildFooter()
{
    auto *band = new FooterBand(this);
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(16);

    auto *contact = new QVBoxLayout;
    contact->setSpacing(2);
    // This stretch and the one after the phone row centre the two rows in the height of the band.
    contact->addStretch(1);
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(4);
    addressRow->addWidget(sheet::icon(QStringLiteral("location_on"), Qt::white, 11, band), 0, Qt::AlignVCenter);
    // Created empty, like the phone number below; showHeader() fills both once the bands are
    // built.
    m_address = sheet::caption(QString(), localFont(9), Qt::white, band);
    m_address->setObjectName(QStringLiteral("addressLocal"));
    m_address->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    // A long address does not ask for more width, so it cannot press the symbol out of the band.
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addressRow->addWidget(m_address, 1);
    contact->addLayout(addressRow);

    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(4);
    // White on the dark blue band, as the address above it (green read 1.9 : 1 there).
    phoneRow->addWidget(sheet::icon(QStringLiteral("phone"), Qt::white, 10, band), 0, Qt::AlignVCenter);
    const QFont small = latinFont(8);
    m_phone = sheet::label(QString(), small, Qt::white, band);
    m_phone->setObjectName(QStringLiteral("phone"));
    phoneRow->addWidget(m_phone, 0, Qt::AlignVCenter);
    phoneRow->addWidget(sheet::label(QStringLiteral("|"), small, Qt::white, band), 0, Qt::AlignVCenter);
    phoneRow->addWidget(sheet::icon(QStringLiteral("language"), Qt::white, 10, band), 0, Qt::AlignVCenter);
    QLabel *web = sheet::label(kWebAddress, small, Qt::white, band);
    web->setObjectName(QStringLiteral("webAddress"));
    phoneRow->addWidget(web, 0, Qt::AlignVCenter);
    phoneRow->addStretch(1);
    contact->addLayout(phoneRow);
    contact->addStretch(1);
    row->addLayout(contact, 1);

    row->addWidget(new QrSymbol(band), 0, Qt::AlignVCenter);
    return band;
}

// Runs once from the constructor and again on each headerChanged. It writes to labels of both the
// letterhead and the footer, so it must not be called before both are built.
void PrescriptionSheetFive::showHeader()
{
    const HeaderValues &h = draft()->header();
    m_names.show(h);
    m_address->setText(i18n::isolateRightToLeft(h.addressLocal));
    m_phone->setText(h.phone);
}

} // namespace kavoru::ui
