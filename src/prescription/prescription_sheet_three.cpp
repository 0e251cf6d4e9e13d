#include "prescription/prescription_sheet_three.h"

#include "core/translations.h"
#include "prescription/prescription_workflow.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::latinFont;
using sheet::localFont;

constexpr int kMargin = 40;
constexpr int kLeftColumnWidth = 230;

const QColor kDark(0x1E, 0x29, 0x3B);
const QColor kNearBlack(0x21, 0x21, 0x21);
const QColor kGrey(0x6B, 0x72, 0x80);
const QColor kLightLine(0xE5, 0xE7, 0xEB);
const QColor kLeader(0xBD, 0xBD, 0xBD);

sheet::RxTableStyle rxTable()
{
    sheet::RxTableStyle style;
    style.ink = kDark;
    style.name2Color = kGrey;
    style.textColor = kNearBlack;
    style.doseCaption = QStringLiteral("Dose");
    return style;
}

// Starts a caption left to right, so the colon of a local-script caption stands next to its
// box on the left-to-right sheet.
QString leftToRight(const QString &text) { return QChar(0x200E) + text; }

// The letterhead's emblem: a short line, a ringed pharmacy icon and another short line.
class Emblem : public QWidget
{
public:
    explicit Emblem(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kCircle + 2, kLine * 2 + kCircle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal centre = width() / 2.0;
        painter.fillRect(QRectF(centre - 0.75, 0, 1.5, kLine), kDark);
        painter.fillRect(QRectF(centre - 0.75, kLine + kCircle, 1.5, kLine), kDark);
        painter.setPen(QPen(kDark, 1.5));
        painter.setBrush(Qt::white);
        const QRectF ring(centre - kCircle / 2.0 + 0.75, kLine + 0.75, kCircle - 1.5, kCircle - 1.5);
        painter.drawEllipse(ring);
        const QPointF iconTopLeft(centre - kIcon / 2.0, kLine + (kCircle - kIcon) / 2.0);
        painter.drawPixmap(QRectF(iconTopLeft, QSizeF(kIcon, kIcon)),
                           iconPixmap(QStringLiteral("medication"), kDark, kIcon, sheet::kIconRatio),
                           QRectF());
    }

private:
    static constexpr int kLine = 25;
    static constexpr int kIcon = 28;
    static constexpr int kCircle = 46;
};




} // namespace

PrescriptionSheetThree::PrescriptionSheetThree(PrescriptionWorkflow *workflow, int page,
                                               QWidget *parent)
    : PrescriptionSheet(workflow, page, parent)
{
    // The boxes are part of the printed page: no frames or fills of their own.
    setStyleSheet(QStringLiteral(
        "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
        " color: %1; selection-background-color: #CBD5E1; selection-color: %1; }"
        "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
        "QLineEdit[sheetRole=\"paper\"], QLineEdit[sheetRole=\"paper\"]:focus {"
        " border-bottom: 1px solid %1; padding: 0 2px 1px 2px; }")
                      .arg(kNearBlack.name()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addSpacing(12);
    layout->addWidget(sheet::fineRule(Qt::Horizontal, 1.5, kDark, this));
    layout->addSpacing(14);
    layout->addWidget(buildPatientLine());
    layout->addSpacing(10);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildLeftColumn());
    body->addSpacing(16);
    body->addWidget(sheet::rule(Qt::Vertical, 1, kLightLine, this));
    body->addSpacing(16);
    body->addWidget(buildRxArea(), 1);
    layout->addLayout(body, 1);

    layout->addSpacing(8);
    layout->addWidget(sheet::fineRule(Qt::Horizontal, 1.5, kDark, this));
    layout->addSpacing(10);
    layout->addWidget(buildFooter());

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
    m_names = sheet::doctorNames(style, header);

    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(m_names.english, 4);
    row->addWidget(new Emblem(header), 2, Qt::AlignCenter);
    row->addLayout(m_names.local, 4);
    return header;
}

QWidget *PrescriptionSheetThree::buildPatientLine()
{
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("patientLine"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(buildPaperInput(QStringLiteral("اسم مریض:"), QStringLiteral("patient_name")), 3);
    row->addWidget(buildPaperInput(QStringLiteral("سن / Year:"), QStringLiteral("age")), 2);
    row->addWidget(buildPaperInput(QStringLiteral("تاریخ / Date:"), QStringLiteral("visit_date")), 2);
    return line;
}

QWidget *PrescriptionSheetThree::buildPaperInput(const QString &caption, const QString &column)
{
    auto *input = new QWidget(this);
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(sheet::caption(leftToRight(caption), localFont(13, QFont::Bold), kNearBlack, input), 0,
                   Qt::AlignBottom);

    auto *box = new sheet::SheetField(input);
    box->setObjectName(QStringLiteral("paper_") + column);
    box->setProperty("sheetRole", QStringLiteral("paper"));
    box->setFont(latinFont(14, QFont::Bold));
    box->setAccessibleName(caption);
    box->setMinimumWidth(24);
    workflow()->bindField(box, column);
    row->addWidget(box, 1, Qt::AlignBottom);
    return input;
}

QWidget *PrescriptionSheetThree::buildLeftColumn()
{
    auto *columnWidget = new QWidget(this);
    columnWidget->setObjectName(QStringLiteral("leftColumn"));
    columnWidget->setFixedWidth(kLeftColumnWidth);
    // A continuation sheet keeps the column's room, empty.
    if (isContinuation())
        return columnWidget;

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 14, 0, 0);
    column->setSpacing(8);

    QFont headingFont = latinFont(14, QFont::Bold);
    headingFont.setUnderline(true);

    column->addWidget(sheet::label(QStringLiteral("Chief Complaint"), headingFont, kDark, columnWidget));
    auto *complaint = new sheet::SheetField(columnWidget);
    complaint->setObjectName(QStringLiteral("record_complaint"));
    complaint->setFont(latinFont(13));
    complaint->setAccessibleName(QStringLiteral("Chief Complaint"));
    workflow()->bindField(complaint, QStringLiteral("complaint"));
    column->addWidget(complaint);
    column->addSpacing(14);

    column->addWidget(sheet::label(QStringLiteral("Clinical Records"), headingFont, kDark, columnWidget));
    sheet::DottedInputStyle style;
    style.captionFont = latinFont(13, QFont::Bold);
    style.captionColor = kNearBlack;
    style.boxFont = latinFont(13, QFont::Bold);
    style.leaderColor = kLeader;
    style.unitFont = latinFont(11);
    style.boxWidth = 50;
    style.boxHeight = 22;
    style.unitWidth = 0;
    struct Reading {
        const char *caption;
        const char *column;
    };
    static constexpr Reading kReadings[] = {
        {"Bp:", "bp"}, {"PR:", "br"}, {"RR:", "rr"}, {"T:", "temperature"}};
    for (const Reading &r : kReadings)
        column->addWidget(sheet::dottedInput(workflow(), QString::fromLatin1(r.caption),
                                             QString::fromLatin1(r.column), QString(),
                                             kLeftColumnWidth, style, columnWidget));
    column->addSpacing(14);

    const QString othersCaption = QStringLiteral("Others:");
    column->addWidget(sheet::label(othersCaption, latinFont(14, QFont::Bold), kDark, columnWidget));
    QPlainTextEdit *others = sheet::noteBox(workflow(), QStringLiteral("diagnosis"), othersCaption, latinFont(13),
                                            columnWidget);
    others->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(others, 1);
    return columnWidget;
}

QWidget *PrescriptionSheetThree::buildRxArea()
{
    QWidget *head = sheet::rxTableHead(rxTable(), this);
    auto *add = new sheet::AddControl(QStringLiteral("دوا اضافه کړئ"), localFont(11, QFont::Bold), kDark, this);
    add->setHoverColor(QColor(0, 0, 0, 10));
    connect(add, &QAbstractButton::clicked, workflow(), &PrescriptionWorkflow::showAddMedicineDialog);
    m_rx = new sheet::RxArea(head, add, QMargins(0, 6, 0, 8), 8, this);
    m_rx->setWatermark(QStringLiteral("medical_services"), Qt::black, 300, 0.02);
    return m_rx;
}

QWidget *PrescriptionSheetThree::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    m_phone = sheet::caption(QString(), latinFont(12, QFont::Bold), kDark, footer);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_phone->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    m_address = sheet::caption(QString(), localFont(12, QFont::Bold), kDark, footer);
    m_address->setObjectName(QStringLiteral("addressLocal"));
    m_address->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *label : {m_phone, m_address})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_phone, 1);
    row->addWidget(m_address, 1);
    return footer;
}

void PrescriptionSheetThree::showHeader()
{
    const HeaderValues &h = workflow()->header();
    m_names.show(h);
    m_phone->setText(QStringLiteral("Phone: ") + h.phone);
    m_address->setText(QStringLiteral("Address: ") + i18n::isolateRightToLeft(h.addressLocal));
}

QWidget *PrescriptionSheetThree::buildLine(int index, const MedicineLine &line)
{
    return sheet::rxTableLine(index, line, workflow(), rxTable(), m_rx->linesBox());
}

} // namespace kavoru::ui
