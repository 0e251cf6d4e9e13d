/*
 * Lays out a printed letterhead page: a header, a patient line, a body with the records column
 * beside the Rx table, and a contact footer. The inputs and the add control are given the shared
 * workflow, which holds the data. Header and footer texts are read from it by showHeader(), once
 * at the end of construction and again at each headerChanged. Medicine rows come from buildLine(),
 * which places them under the lines box of m_rx, so buildRxArea() must have run before it.
 */
#include "prescription/prescription_sheet_three.h"

#include "core/translations.h"
#include "prescription/prescription_workflow.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::centredCell;
using sheet::latinFont;
using sheet::localFont;

constexpr int kMargin = 40;
constexpr int kLeftColumnWidth = 230;
// The Rx table's columns: drug name, quantity, dose.
constexpr int kNameShare = 5;
// Table head and medicine rows use the same three shares, which keeps the columns in line; change
// them for both or not at all. Of 8 parts the name has 5, so 400 of free width splits into about
// 250, 50 and 100.
constexpr int kQtyShare = 1;
constexpr int kDoseShare = 2;
// The gap between cells, in the head and in each row alike; different gaps would shift the columns
// against each other.
constexpr int kCellSpacing = 8;

const QColor kDark(0x1E, 0x29, 0x3B);
const QColor kNearBlack(0x21, 0x21, 0x21);
const QColor kGrey(0x6B, 0x72, 0x80);
const QColor kLightLine(0xE5, 0xE7, 0xEB);
const QColor kLeader(0xBD, 0xBD, 0xBD);

const QString kDeleteHint = QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)");

// The letterhead's emblem: a short line, a ringed pharmacy icon and another short line.
class Emblem : public QWidget
{
public:
    explicit Emblem(QWidget *parent)
        : QWidget(parent)
    {
        // Comes to 48 wide and 25 + 46 + 25 = 96 high.
        setFixedSize(kCircle + 2, kLine * 2 + kCircle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal centre = width() / 2.0;
        // Half of the line's 1.5 width lies on each side of the centre: with the centre at 24 it
        // runs from 23.25 to 24.75.
        painter.fillRect(QRectF(centre - 0.75, 0, 1.5, kLine), kDark);
        painter.fillRect(QRectF(centre - 0.75, kLine + kCircle, 1.5, kLine), kDark);
        painter.setPen(QPen(kDark, 1.5));
        painter.setBrush(Qt::white);
        // A pen is drawn centred on the outline, so the circle is inset by 0.75, half the pen. Its
        // outer edge then measures 46 and meets the two lines at 25 and 71.
        const QRectF ring(centre - kCircle / 2.0 + 0.75, kLine + 0.75, kCircle - 1.5, kCircle - 1.5);
        painter.drawEllipse(ring);
        // Centres the icon in the ring: (46 - 28) / 2 = 9 below the ring's top, which is 34 from
        // the emblem's top.
        const QPointF iconTopLeft(centre - kIcon / 2.0, kLine + (kCircle - kIcon) / 2.0);
        // The empty source rectangle stands for the whole pixmap, which is scaled into the 28
        // square.
        painter.drawPixmap(QRectF(iconTopLeft, QSizeF(kIcon, kIcon)),
                           iconPixmap(QStringLiteral("medication"), kDark, kIcon, sheet::kIconRatio),
                           QRectF());
    }

private:
    static constexpr int kLine = 25;
    static constexpr int kIcon = 28;
    static constexpr int kCircle = 46;
};

// Medicine texts go into a rich-text label, where a character such as an ampersand or an angle
// bracket would otherwise be read as markup.
QString escaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

PrescriptionSheetThree::PrescriptionSheetThree(PrescriptionWorkflow *workflow, int page,
                                               QWidget *parent)
    : PrescriptionSheet(workflow, page, parent)
{
    // The boxes are part of the printed page: no frames or fills of their own.
    setStyleSheet(sheet::paperStyleSheet(kNearBlack, kNearBlack));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(12);
    layout->addWidget(new sheet::FineRule(kDark, this));
    layout->addSpacing(14);
    layout->addWidget(buildPatientLine());
    layout->addSpacing(10);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildLeftColumn());
    body->addSpacing(16);
    body->addWidget(sheet::rule(Qt::Vertical, 1, kLightLine, this));
    body->addSpacing(16);
    // The stretch gives the Rx area the width that the fixed left column and the rule leave.
    body->addWidget(buildRxArea(), 1);
    // The body takes the height left over, which keeps the footer at the bottom margin.
    layout->addLayout(body, 1);

    layout->addSpacing(8);
    layout->addWidget(new sheet::FineRule(kDark, this));
    layout->addSpacing(10);
    m_footer = sheet::contactFooter(latinFont(12, QFont::Bold), localFont(12, QFont::Bold), kDark, this);
    layout->addWidget(m_footer.widget);

    // Called by hand once, since headerChanged tells of later changes only. It writes to m_names
    // and m_footer, so both must be built by now.
    showHeader();
    connect(workflow, &PrescriptionWorkflow::headerChanged, this, &PrescriptionSheetThree::showHeader);
}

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
    // The labels start without the doctor's values; showHeader() fills them.
    m_names = sheet::doctorNames(style, header);

    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Equal shares on both sides keep the emblem in the middle of the page.
    row->addLayout(m_names.english, 4);
    row->addWidget(new Emblem(header), 2, Qt::AlignCenter);
    row->addLayout(m_names.local, 4);
    return header;
}

QWidget *PrescriptionSheetThree::buildPatientLine()
{
    // Shares 3 : 2 : 2, a long value (a name, the date in both calendars) taking the room
    // another input leaves unused.
    auto *line = new sheet::SharedRow(workflow(), QMargins(), 20, this);
    line->setObjectName(QStringLiteral("patientLine"));
    sheet::PaperInputStyle style;
    style.captionFont = localFont(13, QFont::Bold);
    style.captionColor = kNearBlack;
    style.boxFont = latinFont(14, QFont::Bold);
    // The keys patient_name, age and visit_date are the ones design two's patient strip binds as
    // well; the captions are fixed text of the printed page.
    line->addInput(sheet::paperInput(workflow(), QStringLiteral("اسم مریض:"), QStringLiteral("patient_name"), style, line), 3);
    line->addInput(sheet::paperInput(workflow(), QStringLiteral("سن / Year:"), QStringLiteral("age"), style, line), 2);
    line->addInput(sheet::paperInput(workflow(), QStringLiteral("تاریخ / Date:"), QStringLiteral("visit_date"), style, line), 2);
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
    // isContinuation() is handed on so that the column can differ between the first sheet and
    // those after it.
    return sheet::recordsColumn(workflow(), isContinuation(), kLeftColumnWidth, style, this);
}

// The head and the add control are made first because the Rx area takes them in its constructor.
// The area is kept in m_rx, whose lines box becomes the parent of each row.
QWidget *PrescriptionSheetThree::buildRxArea()
{
    sheet::TableHeadStyle headStyle;
    headStyle.markFont = latinFont(36, QFont::Bold, true);
    headStyle.titleFont = latinFont(12, QFont::Bold);
    headStyle.color = kDark;
    headStyle.cellSpacing = kCellSpacing;
    QWidget *head = sheet::rxTableHead({{QStringLiteral("Drug Name"), kNameShare},
                                        {QStringLiteral("Qty"), kQtyShare},
                                        {QStringLiteral("Dose"), kDoseShare}},
                                       headStyle, this);

    auto *add = new sheet::AddControl(QStringLiteral("دوا اضافه کړئ"), localFont(11, QFont::Bold), kDark, this);
    // An alpha of 10 out of 255 darkens the paper by about 4 percent under the mouse.
    add->setHoverColor(QColor(0, 0, 0, 10));
    // The click goes straight to the workflow; the sheet does not add a line itself.
    connect(add, &QAbstractButton::clicked, workflow(), &PrescriptionWorkflow::showAddMedicineDialog);
    m_rx = new sheet::RxArea(head, add, QMargins(0, 6, 0, 8), 8, this);
    m_rx->setWatermark(QStringLiteral("medical_services"), Qt::black, 300, 0.02);
    return m_rx;
}

void PrescriptionSheetThree::showHeader()
{
    // Read from the workflow at each call, so the sheet keeps no copy that could grow stale.
    const HeaderValues &h = workflow()->header();
    m_names.show(h);
    m_footer.show(h);
}

// The index counts from 0 and is the line's place in the workflow's list; the item gets it
// together with the workflow. The finished row is returned without being put into a layout here.
QWidget *PrescriptionSheetThree::buildLine(int index, const MedicineLine &line)
{
    auto *item = new sheet::MedicineItem(index, workflow(), m_rx->linesBox());
    item->setToolTip(kDeleteHint);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(kCellSpacing);

    // Drug name: number, name, second name and strength in one run; under it the usage.
    QWidget *nameCell = sheet::shareCell(kNameShare, item);
    auto *nameColumn = new QVBoxLayout(nameCell);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(3);
    // The mark (U+200E) keeps the number before a local-script name.
    QString run = QStringLiteral("<span style='color:%1; font-weight:bold;'>%2. </span>&#x200E;")
                      .arg(kDark.name())
                      .arg(index + 1);
    // With index 0, the name "Amoxicillin", no second name and the strength "500", the run reads
    // "1. Amoxicillin (500)". Empty parts are skipped with their brackets.
    run += QStringLiteral("<span style='color:#000000; font-weight:bold;'>%1</span>").arg(escaped(line.name));
    if (!line.name2.isEmpty())
        run += QStringLiteral(" <span style='color:%1; font-style:italic; font-size:12px;'>(%2)</span>")
                   .arg(kGrey.name(), escaped(line.name2));
    if (!line.mg.isEmpty())
        run += QStringLiteral(" <span style='font-size:12px;'>(%1)</span>").arg(escaped(line.mg));
    // The fixed direction keeps number, name and brackets in this order even when a name is in a
    // right-to-left script.
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), nameCell);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(latinFont(14));
    names->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kNearBlack.name()));
    nameColumn->addWidget(names);

    // The dash stands only between two filled parts: "A" and "B" give "A - B", while one part
    // alone appears without it. With both empty there is no usage label at all.
    QString usage = line.instruction;
    if (!line.instruction.isEmpty() && !line.timing.isEmpty())
        usage += QStringLiteral(" - ");
    usage += line.timing;
    if (!usage.isEmpty()) {
        QLabel *usageLabel = sheet::label(i18n::isolateRightToLeft(usage), localFont(12), kNearBlack, nameCell);
        usageLabel->setObjectName(QStringLiteral("lineUsage"));
        usageLabel->setWordWrap(true);
        // AlignAbsolute keeps the text at the physical left, also where a right-to-left layout
        // would swap left and right.
        usageLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        usageLabel->setContentsMargins(16, 0, 0, 0);
        nameColumn->addWidget(usageLabel);
    }
    row->addWidget(nameCell, kNameShare);

    const QFont countFont = latinFont(14, QFont::Bold);
    QLabel *qty = centredCell(line.qty, countFont, Qt::black, kQtyShare, item);
    qty->setObjectName(QStringLiteral("lineQty"));
    row->addWidget(qty, kQtyShare);
    // The dose is shown as stored, in one cell; design two splits it over four time boxes.
    QLabel *dose = centredCell(line.dose, countFont, Qt::black, kDoseShare, item);
    dose->setObjectName(QStringLiteral("lineDose"));
    row->addWidget(dose, kDoseShare);
    return item;
}

} // namespace kavoru::ui
