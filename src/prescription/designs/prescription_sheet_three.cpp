/*
 * Builds a sheet whose letterhead has a painted emblem between the doctor's two name blocks. The
 * constructor creates the parts, lets letterheadPage arrange them, and then copies the draft's
 * header into the labels, which is repeated whenever the draft reports a header change. The table
 * head and the medicine lines both come from shared kit functions fed with one table style, so
 * this code holds little row layout of its own. Lines can be built only once the Rx area exists.
 */
#include "prescription/designs/prescription_sheet_three.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::latinFont;
using sheet::localFont;

constexpr int kMargin = 40;
constexpr int kLeftColumnWidth = 230;

// These colours must stay above kRxTable, which copies three of them when the program starts.
// Objects in one source file are initialised from top to bottom, so a table style placed higher
// would read colours that are not set yet.
const QColor kDark(0x1E, 0x29, 0x3B);
const QColor kNearBlack(0x21, 0x21, 0x21);
const QColor kGrey(0x6B, 0x72, 0x80);
const QColor kLightLine(0xE5, 0xE7, 0xEB);
const QColor kLeader(0xBD, 0xBD, 0xBD);

// The Rx table: drug name, quantity and dose.
const sheet::RxTableStyle kRxTable{kDark, kGrey, kNearBlack, QStringLiteral("Dose")};

// The letterhead's emblem: a short line, a ringed pharmacy icon and another short line.
class Emblem : public QWidget
{
public:
    explicit Emblem(QWidget *parent)
        : QWidget(parent)
    {
        // Comes to 48 by 96: the circle of 46 with one spare pixel on each side, and two lines of
        // 25 above and below it.
        setFixedSize(kCircle + 2, kLine * 2 + kCircle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The centre is at 24, so each line covers 23.25 to 24.75. The upper one ends at 25, where
        // the circle begins, and the lower one runs from 71 to 96.
        const qreal centre = width() / 2.0;
        painter.fillRect(QRectF(centre - 0.75, 0, 1.5, kLine), kDark);
        painter.fillRect(QRectF(centre - 0.75, kLine + kCircle, 1.5, kLine), kDark);
        painter.setPen(QPen(kDark, 1.5));
        painter.setBrush(Qt::white);
        // A pen paints half its width outside the shape, so the rectangle is drawn in by 0.75 on
        // each side. It is 44.5 wide, and with the 1.5 stroke the ring measures exactly 46 and
        // meets both lines.
        const QRectF ring(centre - kCircle / 2.0 + 0.75, kLine + 0.75, kCircle - 1.5, kCircle - 1.5);
        painter.drawEllipse(ring);
        const QPointF iconTopLeft(centre - kIcon / 2.0, kLine + (kCircle - kIcon) / 2.0);
        // The pixmap is requested at a higher ratio for sharp print and scaled into the 28 by 28
        // target. The empty source rectangle means the whole pixmap.
        painter.drawPixmap(QRectF(iconTopLeft, QSizeF(kIcon, kIcon)),
                           iconPixmap(QStringLiteral("medication"), kDark, kIcon, sheet::kIconRatio), QRectF());
    }

private:
    static constexpr int kLine = 25;
    static constexpr int kIcon = 28;
    static constexpr int kCircle = 46;
};

} // namespace

PrescriptionSheetThree::PrescriptionSheetThree(PrescriptionDraft *draft, int page, QWidget *parent)
    : PrescriptionSheet(draft, page, parent)
{
    // The boxes are part of the printed page: no frames or fills of their own.
    setStyleSheet(sheet::paperStyleSheet(kNearBlack, kNearBlack));

    sheet::LetterheadPageParts parts;
    parts.letterhead = buildHeader();
    parts.patientLine = buildPatientLine();
    parts.leftColumn = buildLeftColumn();
    parts.rxArea = buildRxArea();
    m_footer = sheet::contactFooter(latinFont(12, QFont::Bold), localFont(12, QFont::Bold), kDark, this);
    parts.footer = m_footer.widget;
    sheet::LetterheadPageStyle style;
    style.margin = kMargin;
    style.ruleColor = kDark;
    style.belowLetterhead = 12;
    style.abovePatientLine = 14;
    style.belowPatientLine = 10;
    style.columnGap = 16;
    style.columnRuleColor = kLightLine;
    style.aboveFooterRule = 8;
    style.aboveFooter = 10;
    sheet::letterheadPage(this, parts, style);

    showHeader();
    connect(draft, &PrescriptionDraft::headerChanged, this, &PrescriptionSheetThree::showHeader);
}

// Divides the width 4 : 2 : 4, with equal shares for the two name blocks so that the emblem stands
// near the middle. m_names keeps the labels for showHeader.
QWidget *PrescriptionSheetThree::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("letterhead"));

    sheet::DoctorNamesStyle style;
    style.nameEn = latinFont(20, QFont::Bold);
    style.nameEn.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    style.specialtyEn = latinFont(11, QFont::DemiBold);
    style.nameLocal = localFont(24, QFont::Bold);
    style.specialtyLocal = localFont(11);
    style.nameColor = kDark;
    style.specialtyColor = kNearBlack;
    style.elideNames = true;
    style.wrapSpecialties = true;
    m_names = sheet::doctorNames(style, header);

    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(m_names.english, 4);
    row->addWidget(new Emblem(header), 2, Qt::AlignCenter);
    row->addLayout(m_names.local, 4);
    return header;
}

// The Field given to an input decides which value of the draft it belongs to; the caption is only
// the printed text.
QWidget *PrescriptionSheetThree::buildPatientLine()
{
    // Shares 3 : 2 : 2, a long value (a name, the date in both calendars) taking the room
    // another input leaves unused.
    auto *line = new sheet::SharedRow(draft(), QMargins(), 20, this);
    line->setObjectName(QStringLiteral("patientLine"));
    sheet::PaperInputStyle style;
    style.captionFont = localFont(13, QFont::Bold);
    style.captionColor = kNearBlack;
    style.boxFont = latinFont(14, QFont::Bold);
    line->addInput(sheet::paperInput(draft(), QStringLiteral("اسم مریض:"), Field::PatientName, style, line), 3);
    line->addInput(sheet::paperInput(draft(), QStringLiteral("سن / Year:"), Field::Age, style, line), 2);
    line->addInput(sheet::paperInput(draft(), QStringLiteral("تاریخ / Date:"), Field::VisitDate, style, line), 2);
    return line;
}

QWidget *PrescriptionSheetThree::buildLeftColumn()
{
    sheet::RecordsColumnStyle style;
    style.headingFont = latinFont(14, QFont::Bold);
    style.headingColor = kDark;
    style.boxFont = latinFont(13);
    style.boxColor = kNearBlack;
    style.reading.captionFont = latinFont(13, QFont::Bold);
    style.reading.captionColor = kNearBlack;
    style.reading.boxFont = latinFont(13, QFont::Bold);
    style.reading.leaderColor = kLeader;
    style.reading.unitFont = latinFont(11);
    style.reading.boxWidth = 50;
    style.reading.boxHeight = 22;
    style.reading.unitWidth = 0;
    style.top = 14;
    return sheet::recordsColumn(draft(), isContinuation(), kLeftColumnWidth, style, this);
}

// The head takes the same kRxTable as buildLine, which keeps titles and values in matching
// columns. It also sets m_rx, which buildLine needs.
QWidget *PrescriptionSheetThree::buildRxArea()
{
    QWidget *head = sheet::rxTableHead(kRxTable, this);

    auto *add = new sheet::AddControl(QStringLiteral("دوا اضافه کړئ"), localFont(11, QFont::Bold), kDark, this);
    add->setHoverColor(QColor(0, 0, 0, 10));
    connect(add, &QAbstractButton::clicked, this, &PrescriptionSheet::addMedicineRequested);
    m_rx = new sheet::RxArea(head, add, QMargins(0, 6, 0, 8), 8, this);
    m_rx->setWatermark(QStringLiteral("medical_services"), Qt::black, 300, 0.02);
    return m_rx;
}

// Runs once from the constructor and then on every headerChanged, so it must only update labels
// and never create any.
void PrescriptionSheetThree::showHeader()
{
    const HeaderValues &h = draft()->header();
    m_names.show(h);
    m_footer.show(h);
}

QWidget *PrescriptionSheetThree::buildLine(int index, const MedicineLine &line)
{
    return sheet::rxTableLine(index, line, draft(), kRxTable, m_rx->linesBox());
}

} // namespace kavoru::ui
