/*
 * Builds one sheet of a prescription from ready-made parts. The constructor makes the letterhead,
 * patient line, left column, Rx area and footer, hands them to letterheadPage together with a set
 * of distances and rule colours, then fills the header texts. Header data flows one way, from the
 * draft into the labels, once at the end of construction and again after each headerChanged.
 * Medicine lines are not made here at start: buildLine turns one MedicineLine into a widget on
 * request and relies on the Rx area that the constructor has already stored in m_rx.
 */
#include "prescription/designs/prescription_sheet_six.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::centredCell;
using sheet::latinFont;
using sheet::localFont;

constexpr int kMargin = 40;
constexpr int kLeftColumnWidth = 230;
// The Rx table's columns: drug name, quantity, dose over timing.
constexpr int kNameShare = 5;
// The table head and buildLine use the same three shares and the same cell spacing, which is what
// keeps titles above their values. With 800 pixels to divide by 5 : 1 : 2 the cells get 500, 100
// and 200. Change a share here, not in one of the two places.
constexpr int kQtyShare = 1;
constexpr int kDoseShare = 2;
constexpr int kCellSpacing = 8;

const QColor kSlate(0x1E, 0x29, 0x3B);
// Black at 87 % on the white sheet.
const QColor kSoftBlack(0x21, 0x21, 0x21);
const QColor kGrey(0x61, 0x61, 0x61);
// Black with alpha 31 of 255, about 12 %, so it prints as a pale grey on white.
const QColor kColumnRule(0, 0, 0, 31);
const QColor kLeader(0xBD, 0xBD, 0xBD);

const QString kDeleteHint = QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)");

// The names in a line are shown as rich text, so characters with a meaning in HTML must become
// entities first: "A<B" turns into "A&lt;B". Unescaped, such a name would lose text or change the
// markup around it.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

PrescriptionSheetSix::PrescriptionSheetSix(PrescriptionDraft *draft, int page, QWidget *parent)
    : PrescriptionSheet(draft, page, parent)
{
    // The boxes are part of the printed page: no frames or fills of their own.
    setStyleSheet(sheet::paperStyleSheet(Qt::black, kSoftBlack));

    sheet::LetterheadPageParts parts;
    // letterheadPage needs finished widgets, so the parts come first. buildLetterhead and
    // contactFooter also fill m_names and m_footer, and buildRxArea sets m_rx.
    parts.letterhead = buildLetterhead();
    parts.patientLine = buildPatientLine();
    parts.leftColumn = buildLeftColumn();
    parts.rxArea = buildRxArea();
    m_footer = sheet::contactFooter(latinFont(12, QFont::Bold), localFont(12, QFont::Bold), kSlate, this);
    parts.footer = m_footer.widget;
    sheet::LetterheadPageStyle style;
    style.margin = kMargin;
    style.ruleColor = kSlate;
    style.belowLetterhead = 15 + 5;
    style.abovePatientLine = 5 + 10;
    style.belowPatientLine = 25;
    style.columnGap = 15;
    style.columnRuleColor = kColumnRule;
    style.aboveFooterRule = 10;
    style.aboveFooter = 10;
    sheet::letterheadPage(this, parts, style);

    // headerChanged reports later changes only, so the first fill is a direct call. It has to
    // follow the building of the letterhead and footer, whose labels it writes to.
    showHeader();
    connect(draft, &PrescriptionDraft::headerChanged, this, &PrescriptionSheetSix::showHeader);
}

// Stacks the centred English name over a row of two halves. The label set is kept in m_names so
// that showHeader can change the texts later without rebuilding the layout.
QWidget *PrescriptionSheetSix::buildLetterhead()
{
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("letterhead"));

    sheet::DoctorNamesStyle style;
    style.nameEn = latinFont(26, QFont::Bold);
    style.nameEn.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    style.specialtyEn = latinFont(13, QFont::DemiBold);
    style.nameLocal = localFont(22, QFont::Bold);
    style.specialtyLocal = localFont(11);
    style.nameColor = kSlate;
    style.specialtyColor = kSoftBlack;
    style.elideNames = true;
    m_names = sheet::doctorNameLabels(style, head);
    // AlignAbsolute stops Qt from mirroring left and right when the text or layout runs right to
    // left. The printed positions must not depend on the language of the value.
    m_names.nameEn->setAlignment(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignVCenter);
    m_names.specialtyEn->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
    // The local names hug their text, so the emblem stands right beside them.
    for (QLabel *l : {m_names.nameLocal, m_names.specialtyLocal})
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto *column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_names.nameEn);
    column->addSpacing(10);

    // Two halves pushed apart: the English specialty, and the emblem with the local names.
    auto *right = new QWidget(head);
    // With the Ignored policy the content's width does not count, so a long local name cannot push
    // this half wider or stretch the page. The stretch factor in the row below decides the width.
    right->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *local = new QVBoxLayout;
    local->setSpacing(4);
    // Adding this layout to rightRow makes both labels children of the right widget, as Qt
    // reparents the widgets of a nested layout. The pointers in m_names stay valid.
    local->addWidget(m_names.nameLocal, 0, Qt::AlignRight);
    local->addWidget(m_names.specialtyLocal, 0, Qt::AlignRight);
    local->addStretch(1);
    auto *rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->setSpacing(15);
    // Takes up the free width on the left, so the emblem and the local names end at the right
    // edge.
    rightRow->addStretch(1);
    QLabel *emblem = sheet::icon(QStringLiteral("medical_services"), kGrey, 55, right);
    emblem->setObjectName(QStringLiteral("emblem"));
    rightRow->addWidget(emblem, 0, Qt::AlignTop);
    rightRow->addLayout(local);

    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addWidget(m_names.specialtyEn, 1, Qt::AlignTop);
    row->addWidget(right, 1);
    column->addLayout(row);
    return head;
}

QWidget *PrescriptionSheetSix::buildPatientLine()
{
    // Shares 3 : 2 : 2, a long value taking the room another input leaves unused.
    auto *line = new sheet::SharedRow(draft(), QMargins(), 20, this);
    line->setObjectName(QStringLiteral("patientLine"));
    sheet::PaperInputStyle style;
    style.captionFont = localFont(13, QFont::Bold);
    style.captionColor = kSoftBlack;
    style.boxFont = latinFont(14, QFont::Bold);
    style.spacing = 8;
    line->addInput(sheet::paperInput(draft(), QStringLiteral("اسم مریض:"), Field::PatientName, style, line), 3);
    line->addInput(sheet::paperInput(draft(), QStringLiteral("سن / Year:"), Field::Age, style, line), 2);
    line->addInput(sheet::paperInput(draft(), QStringLiteral("تاریخ / Date:"), Field::VisitDate, style, line), 2);
    return line;
}

// Only sets fonts, colours and gaps; recordsColumn builds the content. It is told whether this is
// a continuation sheet because the column then stays empty but must keep its width, or the Rx
// table would start further left than on the first page.
QWidget *PrescriptionSheetSix::buildLeftColumn()
{
    sheet::RecordsColumnStyle style;
    style.headingFont = latinFont(14, QFont::Bold);
    style.headingColor = kSlate;
    style.boxFont = latinFont(13);
    style.boxColor = kSoftBlack;
    style.boxMargins = QMargins(10, 5, 6, 6);
    style.reading.captionFont = latinFont(13, QFont::Bold);
    style.reading.captionColor = kSoftBlack;
    style.reading.boxFont = latinFont(13, QFont::Bold);
    style.reading.leaderColor = kLeader;
    style.reading.leaderSpacing = 2;
    style.reading.unitFont = latinFont(11);
    style.reading.boxWidth = 50;
    style.reading.boxHeight = 22;
    style.reading.unitWidth = 0;
    style.headingGap = 6;
    style.readingGap = 10;
    style.groupGap = 20;
    style.readingsEndGap = 10 + 20;
    return sheet::recordsColumn(draft(), isContinuation(), kLeftColumnWidth, style, this);
}

// Puts the titled table head above the lines and the add control. m_rx is set here, so rxArea()
// and buildLine are of use only after this has run.
QWidget *PrescriptionSheetSix::buildRxArea()
{
    sheet::TableHeadStyle headStyle;
    headStyle.markFont = latinFont(36, QFont::Bold, true);
    headStyle.titleFont = latinFont(12, QFont::Bold);
    headStyle.color = kSlate;
    headStyle.markGap = 20;
    headStyle.cellSpacing = kCellSpacing;
    QWidget *head = sheet::rxTableHead({{QStringLiteral("Drug Name"), kNameShare},
                                        {QStringLiteral("Qty"), kQtyShare},
                                        {QStringLiteral("Dose / Timing"), kDoseShare}},
                                       headStyle, this);

    auto *add = new sheet::AddControl(QStringLiteral("دوا اضافه کړئ"), localFont(11, QFont::Bold), kSlate, this);
    add->setInnerMargins(12, 6);
    add->setCornerRadius(4);
    add->setHoverColor(QColor(0, 0, 0, 10));
    // Signal to signal: the click is passed on as addMedicineRequested, and the sheet itself adds
    // nothing to the draft.
    connect(add, &QAbstractButton::clicked, this, &PrescriptionSheet::addMedicineRequested);
    m_rx = new sheet::RxArea(head, add, QMargins(5, 0, 0, 0), 8, this);
    m_rx->setAddSpacing(20);
    m_rx->setWatermark(QStringLiteral("medical_services"), Qt::black, 300, 0.02);
    return m_rx;
}

void PrescriptionSheetSix::showHeader()
{
    const HeaderValues &h = draft()->header();
    m_names.show(h);
    m_footer.show(h);
}

// Makes the widget for one medicine, with three cells side by side, inside the lines box of m_rx.
// The index counts from zero and is printed one higher, so index 0 shows "1.". The finished item
// is returned without being put into a layout here.
QWidget *PrescriptionSheetSix::buildLine(int index, const MedicineLine &line)
{
    auto *item = new sheet::MedicineItem(index, draft(), m_rx->linesBox());
    item->setToolTip(kDeleteHint);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(kCellSpacing);

    // Number, name and second name in one run; the strength indented on a line of its own,
    // kept (empty) when there is none, so every line takes two text lines.
    // The marks (U+200E) keep the number before a local-script name and the strength's
    // digits before their unit: both are laid out left to right.
    QString run = QStringLiteral("<span style='color:%1; font-weight:bold;'>%2. </span>&#x200E;")
                      .arg(kSlate.name())
                      .arg(index + 1);
    // The typed text goes in through the last arg call on its piece, and two values are passed to
    // one arg call together. A name that holds "%1" or "%2" is therefore printed as it stands and
    // not taken for a placeholder.
    run += QStringLiteral("<span style='color:#000000; font-weight:bold;'>%1</span>").arg(escaped(line.name));
    if (!line.name2.isEmpty())
        run += QStringLiteral(" <span style='color:%1; font-style:italic; font-size:12px;'>(%2)</span>")
                   .arg(kGrey.name(), escaped(line.name2));
    run += QStringLiteral("<br/>&#x200E;<span style='color:%1; font-size:12px;'>&nbsp;&nbsp;&nbsp;&nbsp;%2</span>")
               .arg(kSoftBlack.name(), escaped(line.mg));
    // The names, and under them the usage instruction the doctor wrote (when there is one): what
    // is written for the patient is printed.
    QWidget *nameCell = sheet::shareCell(kNameShare, item);
    nameCell->setObjectName(QStringLiteral("lineNameCell"));
    auto *nameColumn = new QVBoxLayout(nameCell);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), nameCell);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(latinFont(14));
    names->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
    names->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kSoftBlack.name()));
    // Ignored width makes the text wrap at the cell's width instead of widening the column. A new
    // QSizePolicy has height-for-width switched off, so it must be set again, or the row would not
    // grow with the wrapped text.
    QSizePolicy namePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    namePolicy.setHeightForWidth(true);
    names->setSizePolicy(namePolicy);
    nameColumn->addWidget(names);
    // An instruction of spaces only counts as none and gets no label, so it leaves no blank gap
    // under the names.
    if (!line.instruction.trimmed().isEmpty()) {
        QLabel *usage = sheet::label(i18n::isolateRightToLeft(line.instruction), localFont(12), kSoftBlack, nameCell);
        usage->setObjectName(QStringLiteral("lineUsage"));
        usage->setWordWrap(true);
        usage->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        usage->setContentsMargins(16, 0, 0, 0);
        usage->setSizePolicy(namePolicy);
        nameColumn->addWidget(usage);
    }
    // Holds the names at the top when the dose cell is the taller one; the stretch in the dose
    // column does the same the other way round.
    nameColumn->addStretch(1);
    row->addWidget(nameCell, kNameShare);

    QLabel *qty = centredCell(line.qty, latinFont(14, QFont::Bold), Qt::black, kQtyShare, item);
    qty->setObjectName(QStringLiteral("lineQty"));
    row->addWidget(qty, kQtyShare);

    // Dose over timing, centred.
    QWidget *doseCell = sheet::shareCell(kDoseShare, item);
    doseCell->setObjectName(QStringLiteral("lineDoseCell"));
    auto *doseColumn = new QVBoxLayout(doseCell);
    doseColumn->setContentsMargins(0, 0, 0, 0);
    doseColumn->setSpacing(2);
    QLabel *dose = sheet::label(line.dose, latinFont(13, QFont::Bold), Qt::black, doseCell);
    dose->setObjectName(QStringLiteral("lineDose"));
    // Timing may be in a right-to-left script, so it is isolated to keep its punctuation and
    // digits in order within the left-to-right sheet. The dose is shown as it is stored.
    QLabel *timing = sheet::label(i18n::isolateRightToLeft(line.timing), localFont(11), kSoftBlack, doseCell);
    timing->setObjectName(QStringLiteral("lineTiming"));
    for (QLabel *l : {dose, timing}) {
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
        l->setWordWrap(true);
        doseColumn->addWidget(l);
    }
    doseColumn->addStretch(1);
    row->addWidget(doseCell, kDoseShare);
    return item;
}

} // namespace kavoru::ui
