#include "prescription/designs/prescription_sheet_four.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::latinFont;
using sheet::localFont;

constexpr int kLetterheadHeight = 185;
constexpr int kBandTop = 115;
constexpr int kBandHeight = 35;
constexpr int kMargin = 40;
constexpr int kLeftColumnWidth = 230;
// The patient line's frame: inner margin at each end, and the space on each side of a bar.
constexpr int kFrameMargin = 20;
constexpr int kBarSpace = 10;

// The teal and the red of the letterhead: white text on the teal and red text on white read at
// 4.5 : 1 at least, and so does the black English name on either (each a shade deeper than the
// original #00839C and #E54A4F, which read 4.44 and 3.87 : 1).
const QColor kTeal(0x00, 0x81, 0x9A);
const QColor kRed(0xD3, 0x3E, 0x44);
const QColor kSlate(0x1E, 0x29, 0x3B);
const QColor kText(0, 0, 0, 222);   // black at 87 %
const QColor kDivider(0, 0, 0, 31); // black at 12 %
const QColor kGrey(0x61, 0x61, 0x61);
const QColor kLeader(0xBD, 0xBD, 0xBD);

// The qualification lines of the letterhead; they belong to the sheet, not to the profile.
const char *const kQualifications[] = {
    "التراسونوګرافر او ایکوکاردیوګرافر (معاینات تلویزیونی رنگه قلب و بطن)",
    "تثبیت و تشخیص ګراف برقی قلب",
    "موظف در سرویس داخله عمومی شفاخانه حوزوی",
};

// Starts a caption left to right, so the colon of a local-script caption stands next to its
// box on the left-to-right sheet.
QString leftToRight(const QString &text)
{
    return QChar(0x200E) + text;
}

// A label that wraps onto at most `lines` lines; what does not fit is cut off.
QLabel *wrapped(QLabel *label, int lines, Qt::Alignment horizontal)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignAbsolute | horizontal | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * lines);
    return label;
}

// The letterhead's background: the red band, and over it the teal field cut by the slanted
// edge from (0.32 w, 0) down to (0.2 w, h), so the band shows as a red stripe on the left.
class Letterhead : public QWidget
{
public:
    explicit Letterhead(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("letterhead"));
        setFixedHeight(kLetterheadHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal w = width();
        const qreal h = height();
        painter.fillRect(QRectF(0, kBandTop, w, kBandHeight), kRed);
        QPainterPath field;
        field.addPolygon(QPolygonF{QPointF(0.32 * w, 0), QPointF(w, 0), QPointF(w, h), QPointF(0.2 * w, h)});
        field.closeSubpath();
        painter.fillPath(field, kTeal);
    }
};

// The patient line's frame: a 1.5 dark slate border with fully rounded ends.
class RoundFrame : public QWidget
{
public:
    explicit RoundFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("patientLine"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kSlate, 1.5));
        painter.setBrush(Qt::NoBrush);
        const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const qreal radius = qMin<qreal>(30, frame.height() / 2);
        painter.drawRoundedRect(frame, radius, radius);
    }
};

// The ruled Rx table: "Rx" 20 above the captions, lines 12 apart from their rules.
const sheet::RxTableStyle kRxTable{kSlate, kGrey, kText, QStringLiteral("Dose / Timing"), 20, 12};

} // namespace

PrescriptionSheetFour::PrescriptionSheetFour(PrescriptionDraft *draft, int page, QWidget *parent)
    : PrescriptionSheet(draft, page, parent)
{
    // The boxes are part of the printed page: no frames or fills of their own. The complaint
    // and diagnosis boxes are plain notes with room at their start.
    setStyleSheet(QStringLiteral(
                      "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
                      " color: black; selection-background-color: #B2EBF2; selection-color: black; }"
                      "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
                      "QLineEdit[sheetRole=\"note\"], QLineEdit[sheetRole=\"note\"]:focus,"
                      " QPlainTextEdit[sheetRole=\"note\"], QPlainTextEdit[sheetRole=\"note\"]:focus {"
                      " color: %1; padding: 5px 6px 6px 10px; }")
                      .arg(kText.name(QColor::HexArgb)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildLetterhead());

    auto *body = new QVBoxLayout;
    body->setContentsMargins(kMargin, 15, kMargin, 15);
    body->setSpacing(0);
    body->addWidget(buildPatientLine());
    body->addSpacing(25);
    auto *main = new QHBoxLayout;
    main->setSpacing(0);
    main->addWidget(buildLeftColumn());
    main->addSpacing(15);
    main->addWidget(sheet::rule(Qt::Vertical, 1, kDivider, this));
    main->addSpacing(15);
    main->addWidget(buildRxArea(), 1);
    body->addLayout(main, 1);
    body->addSpacing(10);
    body->addWidget(sheet::fineRule(Qt::Horizontal, 1.5, kSlate, this));
    body->addSpacing(10);
    body->addWidget(buildFooter());
    layout->addLayout(body, 1);

    showHeader();
    connect(draft, &PrescriptionDraft::headerChanged, this, &PrescriptionSheetFour::showHeader);
}

QWidget *PrescriptionSheetFour::buildLetterhead()
{
    auto *head = new Letterhead(this);

    // Left, three parts: the emblem over the doctor's local and English names.
    auto *emblemBlock = new QWidget(head);
    emblemBlock->setObjectName(QStringLiteral("emblemBlock"));
    emblemBlock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *left = new QVBoxLayout(emblemBlock);
    left->setContentsMargins(10, 0, 10, 25);
    left->setSpacing(0);
    left->addStretch(1);
    left->addWidget(sheet::icon(QStringLiteral("medical_services"), kSlate, 55, emblemBlock), 0, Qt::AlignHCenter);
    left->addSpacing(5);
    m_emblemNameLocal =
        wrapped(sheet::label(QString(), localFont(14, QFont::Bold), kRed, emblemBlock), 2, Qt::AlignHCenter);
    m_emblemNameLocal->setObjectName(QStringLiteral("emblemNameLocal"));
    left->addWidget(m_emblemNameLocal);
    // The English name falls on the red band and may reach the teal field: black reads at
    // least 4.5 : 1 on white, red and teal alike (teal read 1.15 : 1 on the band).
    m_emblemNameEn =
        wrapped(sheet::label(QString(), latinFont(10, QFont::Bold), Qt::black, emblemBlock), 2, Qt::AlignHCenter);
    m_emblemNameEn->setObjectName(QStringLiteral("nameEn"));
    left->addWidget(m_emblemNameEn);
    left->addStretch(1);

    // Right, seven parts, in white on the teal field: the local name large, the specialty and
    // the qualification lines.
    auto *titles = new QWidget(head);
    titles->setObjectName(QStringLiteral("titleBlock"));
    titles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *right = new QVBoxLayout(titles);
    right->setContentsMargins(20, 15, 40, 10);
    right->setSpacing(0);
    right->addStretch(1);
    m_nameLocal = sheet::caption(QString(), localFont(32, QFont::Bold), Qt::white, titles);
    m_nameLocal->setObjectName(QStringLiteral("nameLocal"));
    m_nameLocal->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    m_nameLocal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    right->addWidget(m_nameLocal);
    m_specialtyLocal =
        wrapped(sheet::label(QString(), localFont(14, QFont::Bold), Qt::white, titles), 2, Qt::AlignRight);
    m_specialtyLocal->setObjectName(QStringLiteral("specialtyLocal"));
    right->addWidget(m_specialtyLocal);
    right->addSpacing(5);
    int n = 0;
    for (const char *text : kQualifications) {
        QLabel *line = sheet::caption(QString::fromUtf8(text), localFont(11), Qt::white, titles);
        line->setObjectName(QStringLiteral("qualification%1").arg(++n));
        line->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        right->addWidget(line);
    }
    right->addStretch(1);

    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(emblemBlock, 3);
    row->addWidget(titles, 7);
    return head;
}

QWidget *PrescriptionSheetFour::buildPatientLine()
{
    auto *frame = new RoundFrame(this);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // The inputs share the line 3 : 2 : 2 : 2, a long value taking the room others leave.
    auto *row = new sheet::SharedRow(draft(), QMargins(kFrameMargin, 8, kFrameMargin, 8), 0, frame);
    row->setObjectName(QStringLiteral("patientLine"));
    frameLayout->addWidget(row);
    struct Input {
        const char *caption;
        Field field;
        int share;
    };
    static constexpr Input kInputs[] = {{"محترم/محترمه:", Field::PatientName, 3},
                                        {"سن:", Field::Age, 2},
                                        {"وزن:", Field::Weight, 2},
                                        {"تاریخ:", Field::VisitDate, 2}};
    bool first = true;
    for (const Input &input : kInputs) {
        if (!first)
            row->addSeparator(sheet::fineRule(Qt::Vertical, 1.5, kSlate, row, 20), kBarSpace);
        first = false;
        row->addInput(buildPatientInput(QString::fromUtf8(input.caption), input.field), input.share);
    }
    return frame;
}

QWidget *PrescriptionSheetFour::buildPatientInput(const QString &caption, Field field)
{
    auto *input = new QWidget(this);
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(sheet::caption(leftToRight(caption), localFont(12, QFont::Bold), kText, input), 0, Qt::AlignVCenter);

    auto *box = new sheet::SheetField(input);
    box->setObjectName(QStringLiteral("patient_") + fieldName(field));
    box->setFont(latinFont(13, QFont::Bold));
    box->setAccessibleName(caption);
    box->setMinimumWidth(24);
    sheet::bindField(draft(), box, field);
    row->addWidget(box, 1, Qt::AlignVCenter);
    return input;
}

QWidget *PrescriptionSheetFour::buildLeftColumn()
{
    auto *columnWidget = new QWidget(this);
    columnWidget->setObjectName(QStringLiteral("leftColumn"));
    columnWidget->setFixedWidth(kLeftColumnWidth);
    // A continuation sheet keeps the column's room, empty.
    if (isContinuation())
        return columnWidget;

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QFont headingFont = latinFont(14, QFont::Bold);
    headingFont.setUnderline(true);

    const QString complaintCaption = QStringLiteral("Chief Complaint");
    column->addWidget(sheet::label(complaintCaption, headingFont, kSlate, columnWidget));
    auto *complaint = new sheet::SheetField(columnWidget);
    complaint->setObjectName(QStringLiteral("record_complaint"));
    complaint->setProperty("sheetRole", QStringLiteral("note"));
    complaint->setFont(latinFont(13));
    complaint->setAccessibleName(complaintCaption);
    sheet::bindField(draft(), complaint, Field::Complaint);
    column->addWidget(complaint);
    column->addSpacing(20);

    column->addWidget(sheet::label(QStringLiteral("Clinical Records"), headingFont, kSlate, columnWidget));
    column->addSpacing(6);
    column->addWidget(buildDottedLine(QStringLiteral("Bp:"), Field::Bp, columnWidget));
    column->addWidget(buildDottedLine(QStringLiteral("PR:"), Field::Br, columnWidget));
    column->addWidget(buildDottedLine(QStringLiteral("RR:"), Field::Rr, columnWidget));
    column->addWidget(buildDottedLine(QStringLiteral("T:"), Field::Temperature, columnWidget));
    column->addSpacing(20);

    const QString othersCaption = QStringLiteral("Others:");
    column->addWidget(sheet::label(othersCaption, latinFont(14, QFont::Bold), kSlate, columnWidget));
    QPlainTextEdit *others = sheet::noteBox(draft(), Field::Diagnosis, othersCaption, latinFont(13), columnWidget);
    others->setProperty("sheetRole", QStringLiteral("note"));
    others->document()->setDocumentMargin(0);
    others->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(others, 1);
    return columnWidget;
}

// A reading: caption, dotted leader and a 50-wide box, with 10 of space below it.
QWidget *PrescriptionSheetFour::buildDottedLine(const QString &caption, Field field, QWidget *parent)
{
    sheet::DottedInputStyle style;
    style.captionFont = latinFont(13, QFont::Bold);
    style.captionColor = kText;
    style.boxFont = latinFont(13, QFont::Bold);
    style.leaderColor = kLeader;
    style.leaderSpacing = 2;
    style.unitFont = latinFont(11);
    style.boxWidth = 50;
    style.boxHeight = 22;
    style.unitWidth = 0;
    QWidget *line = sheet::dottedInput(draft(), caption, field, QString(), kLeftColumnWidth, style, parent);
    line->layout()->setContentsMargins(0, 0, 0, 10);
    return line;
}

QWidget *PrescriptionSheetFour::buildRxArea()
{
    QWidget *head = sheet::rxTableHead(kRxTable, this);
    auto *add = new sheet::AddControl(QStringLiteral("دوا اضافه کړئ"), localFont(11, QFont::Bold), kSlate, this);
    add->setHoverColor(QColor(0, 0, 0, 10));
    add->setInnerMargins(12, 6);
    add->setCornerRadius(4);
    connect(add, &QAbstractButton::clicked, this, &PrescriptionSheet::addMedicineRequested);
    m_rx = new sheet::RxArea(head, add, QMargins(5, 0, 0, 0), 8, this);
    m_rx->setWatermark(QStringLiteral("medical_services"), Qt::black, 280, 0.02);
    m_rx->setAddSpacing(20);
    return m_rx;
}

QWidget *PrescriptionSheetFour::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    m_phone = wrapped(sheet::label(QString(), latinFont(12, QFont::Bold), kSlate, footer), 2, Qt::AlignLeft);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_address = wrapped(sheet::label(QString(), localFont(12, QFont::Bold), kSlate, footer), 2, Qt::AlignRight);
    m_address->setObjectName(QStringLiteral("addressLocal"));
    row->addWidget(m_phone, 1, Qt::AlignTop);
    row->addWidget(m_address, 2, Qt::AlignTop);
    return footer;
}

void PrescriptionSheetFour::showHeader()
{
    const HeaderValues &h = draft()->header();
    m_emblemNameLocal->setText(h.nameLocal);
    m_emblemNameEn->setText(h.nameEn);
    m_nameLocal->setText(QStringLiteral("« ") + h.nameLocal + QStringLiteral(" »"));
    m_specialtyLocal->setText(h.specialtyLocal);
    m_phone->setText(QStringLiteral("Phone: ") + h.phone);
    m_address->setText(QStringLiteral("Address: ") + i18n::isolateRightToLeft(h.addressLocal));
}

QWidget *PrescriptionSheetFour::buildLine(int index, const MedicineLine &line)
{
    return sheet::rxTableLine(index, line, draft(), kRxTable, m_rx->linesBox());
}

} // namespace kavoru::ui
