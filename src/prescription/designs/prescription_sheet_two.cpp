/*
 * Lays out a sheet as full-width bands, with a coloured letterhead, a patient strip, a body of two
 * columns and a footer, divided by green rules. Inputs are tied to the draft by their Field, while
 * header texts are copied from the draft by showHeader, first at the end of construction and then
 * on each header change. Appearance is split between one style sheet on the whole page, which
 * picks out boxes by their sheetRole property, and fonts and colours set on single widgets.
 * Medicine lines are built on request inside the Rx area, so that area has to exist first.
 */
#include "prescription/designs/prescription_sheet_two.h"

#include "core/prescription_design.h"
#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::latinFont;
using sheet::localFont;

// The clinical-record column and its side paddings (20 left, 18 right).
constexpr int kRecordColumnWidth = 250;
// The left and right paddings together. The record column therefore has 250 - 38 = 212 pixels for
// its inputs, and its right margin is worked out as 38 - 20 = 18. Changing this value moves both.
constexpr int kRecordColumnPadding = 38;

const QColor kGreen(0x0C, 0x5C, 0x3D);
const QColor kCaption(0x6B, 0x72, 0x80);
const QColor kInk(0x1F, 0x29, 0x37);
const QColor kLightGrey(0xE5, 0xE7, 0xEB);
const QColor kBoxBorder(0xD1, 0xD5, 0xDB);

const QString kDeleteHint = QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)");

// Medicine texts are placed inside HTML, where "<" or "&" would be read as markup. After escaping,
// "B & C" is passed on as "B &amp; C" and shows as typed.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

PrescriptionSheetTwo::PrescriptionSheetTwo(PrescriptionDraft *draft, int page, QWidget *parent)
    : PrescriptionSheet(draft, page, parent)
{
    // The boxes of the sheet are part of the printed page: no frames or fills of their own.
    setStyleSheet(
        QStringLiteral(
            "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
            " color: %1; selection-background-color: #A7F3D0; selection-color: %1; }"
            "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
            "QLineEdit[sheetRole=\"strip\"] { border-bottom: 1px solid #374151; padding: 0 2px 1px 2px; }"
            "QLineEdit[sheetRole=\"strip\"]:focus { border-bottom: 1px solid #374151; padding: 0 2px 1px 2px; }"
            "QLineEdit[sheetRole=\"record\"], QLineEdit[sheetRole=\"record\"]:focus {"
            " background: white; border: 1px solid %2; border-radius: 3px; padding: 0 2px; }")
            .arg(kInk.name(), kBoxBorder.name()));

    // The page has no outer margin, so the letterhead and the rules reach the edges and each band
    // sets its own padding. Only the body has a stretch factor, so it takes all height that the
    // other bands leave.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildLetterhead());
    layout->addWidget(sheet::rule(Qt::Horizontal, 2, kGreen, this));
    layout->addWidget(buildPatientStrip());
    layout->addWidget(sheet::rule(Qt::Horizontal, 2, kGreen, this));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildClinicalRecord());
    // The thin light grey line closing the clinical-record column.
    body->addWidget(sheet::rule(Qt::Vertical, 1, kLightGrey, this));
    body->addWidget(buildRxArea(), 1);
    layout->addLayout(body, 1);

    layout->addWidget(sheet::rule(Qt::Horizontal, 2, kGreen, this));
    layout->addWidget(buildFooter());

    // Must come after buildLetterhead and buildFooter, since it writes to the labels they create.
    // The signal tells only of later changes, hence the direct call.
    showHeader();
    connect(draft, &PrescriptionDraft::headerChanged, this, &PrescriptionSheetTwo::showHeader);
}

QWidget *PrescriptionSheetTwo::buildLetterhead()
{
    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("letterhead"));
    // The object name in the selector keeps the rule on the band itself. QLabel is a QFrame too,
    // so a plain "QFrame" selector would also match the labels inside. The name here and the one
    // set above must stay the same.
    band->setStyleSheet(QStringLiteral("QFrame#letterhead { background: %1; }").arg(kGreen.name()));

    sheet::DoctorNamesStyle style;
    style.nameEn = latinFont(22, QFont::Bold);
    style.nameEn.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    style.specialtyEn = latinFont(12);
    style.nameLocal = localFont(24, QFont::Bold);
    style.specialtyLocal = localFont(13);
    style.nameColor = style.specialtyColor = Qt::white;
    m_names = sheet::doctorNames(style, band);

    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(30, 22, 30, 22);
    row->setSpacing(24);
    row->addLayout(m_names.english, 1);
    // White with alpha 51 of 255, which is 20 %, so the green shows through the divider.
    row->addWidget(sheet::rule(Qt::Vertical, 1, QColor(255, 255, 255, 51), band));
    row->addLayout(m_names.local, 1);
    return band;
}

// Builds the strip on continuation sheets as well, unlike the clinical record. The weight has a
// box here and another in that record, both tied to Field::Weight.
QWidget *PrescriptionSheetTwo::buildPatientStrip()
{
    // The inputs share the strip 3 : 2 : 2 : 5, a long value taking what another leaves unused.
    m_strip = new sheet::SharedRow(draft(), QMargins(28, 12, 28, 12), 18, this);
    m_strip->setObjectName(QStringLiteral("patientStrip"));
    m_strip->addInput(buildStripInput(QStringLiteral("Name:"), Field::PatientName, QString()), 3);
    m_strip->addInput(buildStripInput(QStringLiteral("Age/Sex:"), Field::Age, QString()), 2);
    m_strip->addInput(buildStripInput(QStringLiteral("Weight:"), Field::Weight, QStringLiteral("kg")), 2);
    m_strip->addInput(buildStripInput(QStringLiteral("Date:"), Field::VisitDate, QString()), 5);
    return m_strip;
}

// Makes one caption, underlined box and optional unit. Everything is aligned to the bottom so that
// the captions stand level with the underline.
QWidget *PrescriptionSheetTwo::buildStripInput(const QString &caption, Field field, const QString &unit)
{
    auto *input = new QWidget(this);
    // The input's own width is left out of account, because the strip shares out the room among
    // its inputs.
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    row->addWidget(sheet::caption(caption, latinFont(13), kCaption, input), 0, Qt::AlignBottom);

    auto *box = new sheet::SheetField(input);
    box->setObjectName(QStringLiteral("strip_") + fieldName(field));
    // The page's style sheet selects on this property to draw the underline, and it repeats the
    // rule for the focused state so that the line does not vanish while typing. Qt reads the
    // property when it applies the style, so it must be set before the box is first shown; a later
    // change would need the style applied again.
    box->setProperty("sheetRole", QStringLiteral("strip"));
    box->setFont(latinFont(13, QFont::Bold));
    // The caption is a separate label, so the box needs the name itself for screen readers.
    box->setAccessibleName(caption);
    box->setMinimumWidth(24);
    sheet::bindField(draft(), box, field);
    row->addWidget(box, 1, Qt::AlignBottom);

    if (!unit.isEmpty())
        row->addWidget(sheet::label(unit, latinFont(12), kCaption, input), 0, Qt::AlignBottom);
    return input;
}

// Returns early on a continuation sheet, with a blank widget of the same fixed width. The Rx area
// then starts at the same place on every page, but none of the inputs below exist there.
QWidget *PrescriptionSheetTwo::buildClinicalRecord()
{
    auto *columnWidget = new QWidget(this);
    columnWidget->setObjectName(QStringLiteral("clinicalRecord"));
    columnWidget->setFixedWidth(kRecordColumnWidth);
    // A continuation sheet keeps the column's room, empty.
    if (isContinuation())
        return columnWidget;

    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(20, 22, kRecordColumnPadding - 20, 20);
    column->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(
        sheet::label(QStringLiteral("CLINICAL RECORD"), latinFont(13, QFont::Bold), kGreen, columnWidget));
    QColor halfGreen = kGreen;
    // Set on a copy, as kGreen is shared by the whole sheet.
    halfGreen.setAlphaF(0.5);
    heading->addWidget(sheet::rule(Qt::Horizontal, 1, halfGreen, columnWidget), 1, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addSpacing(4);

    sheet::DottedInputStyle style;
    style.captionFont = latinFont(13);
    style.captionColor = kCaption;
    style.boxFont = latinFont(12, QFont::Bold);
    style.leaderColor = kCaption;
    style.leaderColor.setAlphaF(0.3);
    style.unitFont = latinFont(11);
    const int width = kRecordColumnWidth - kRecordColumnPadding;
    // Plain character pointers let the table below be a compile-time constant. The strings are
    // decoded with fromUtf8, which the degree sign needs.
    struct Reading {
        const char *caption;
        Field field;
        const char *unit;
    };
    // The order here is the order on the page, and a new reading needs only a new row. Captions
    // are just printed text: the row shown as "PR:" is tied to Field::Br, so go by the field when
    // tracing a value.
    static constexpr Reading kReadings[] = {
        {"BP:", Field::Bp, ""},
        {"PR:", Field::Br, ""},
        {"RR:", Field::Rr, ""},
        {"Temp:", Field::Temperature, "°C"},
        {"Wt:", Field::Weight, "kg"},
        {"SPO2:", Field::Spo2, "%"},
        {"Diagnosis:", Field::Diagnosis, ""},
    };
    for (const Reading &r : kReadings)
        column->addWidget(sheet::dottedInput(draft(), QString::fromUtf8(r.caption), r.field, QString::fromUtf8(r.unit),
                                             width, style, columnWidget));

    column->addSpacing(6);
    column->addWidget(sheet::rule(Qt::Horizontal, 1, kLightGrey, columnWidget));
    column->addSpacing(6);
    const QString adviceCaption = QStringLiteral("Special Advice:");
    column->addWidget(sheet::label(adviceCaption, latinFont(13, QFont::Bold), kGreen, columnWidget));
    QPlainTextEdit *advice = sheet::noteBox(draft(), Field::Parhez, adviceCaption, latinFont(13), columnWidget);
    advice->setPlaceholderText(QStringLiteral("..."));
    // Room for four lines of text plus 8 pixels; at a line spacing of 16 that is 72. The height is
    // taken from the box's own font, so it follows a change of font size.
    advice->setFixedHeight(QFontMetrics(advice->font()).lineSpacing() * 4 + 8);
    column->addWidget(advice);
    column->addStretch(1);
    return columnWidget;
}

// This design has no column titles, so the Rx mark alone takes the place of the head. The click on
// the add control is passed on as a signal of the sheet, and m_rx is stored for buildLine.
QWidget *PrescriptionSheetTwo::buildRxArea()
{
    auto *mark = sheet::label(QStringLiteral("Rx"), latinFont(28, QFont::Bold, true), kGreen, this);
    auto *add = new sheet::AddControl(QStringLiteral("دوا اضافه کړئ (Click to search...)"),
                                      latinFont(13, QFont::Normal, true), kCaption, this);
    connect(add, &QAbstractButton::clicked, this, &PrescriptionSheet::addMedicineRequested);
    m_rx = new sheet::RxArea(mark, add, QMargins(26, 18, 26, 16), 8, this);
    m_rx->setWatermark(QStringLiteral("local_hospital"), kGreen, 280, 0.02);
    return m_rx;
}

// Creates the phone and address labels empty; showHeader fills them. Both halves have the same
// stretch, the phone held to the left edge and the address to the right.
QWidget *PrescriptionSheetTwo::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(28, 12, 28, 14);
    row->setSpacing(6);
    m_phone = sheet::label(QString(), latinFont(13, QFont::Bold), kGreen, footer);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_address = sheet::label(QString(), localFont(13, QFont::Bold), kGreen, footer);
    m_address->setObjectName(QStringLiteral("addressLocal"));
    m_address->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);

    auto *left = new QHBoxLayout;
    left->setSpacing(6);
    left->addWidget(sheet::icon(QStringLiteral("phone"), kGreen, 16, footer));
    left->addWidget(m_phone);
    left->addStretch();
    auto *right = new QHBoxLayout;
    right->setSpacing(6);
    right->addStretch();
    right->addWidget(sheet::icon(QStringLiteral("location_on"), kGreen, 16, footer));
    right->addWidget(m_address);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    return footer;
}

// Overwrites the text of existing labels, so it can run any number of times, and an emptied value
// in the draft clears its label.
void PrescriptionSheetTwo::showHeader()
{
    const HeaderValues &h = draft()->header();
    m_names.show(h);
    m_phone->setText(h.phone);
    m_address->setText(h.addressLocal);
}

// Builds one medicine as two rows beside its number, closed by a thin rule. The item is created
// inside the lines box of m_rx and returned without being put into a layout here.
QWidget *PrescriptionSheetTwo::buildLine(int index, const MedicineLine &line)
{
    // Splits the stored dose into its counts for the times of day, with the defaults of this
    // design's storage rules at hand. The counts are read with value(), which gives an empty
    // string when the list is too short, where an index would fail.
    const QStringList counts = splitDose(line.dose, designTwoRules().storage.doseDefaults);
    auto *item = new sheet::MedicineItem(index, draft(), m_rx->linesBox());
    item->setToolTip(kDeleteHint);
    auto *outer = new QVBoxLayout(item);
    // No bottom margin, so the closing rule is the item's lowest edge and the next line's top
    // margin makes the gap below it.
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(sheet::lineNumber(index, latinFont(15, QFont::Bold), kGreen, item), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);

    // First row: category, name, second name and strength on the left; the time boxes on the right.
    QString run;
    // The optional parts bring their own dash or brackets, so a missing one leaves no stray marks.
    // Category "Tab", name "X", no second name and strength "5 mg" read "Tab - X (5 mg)". Only the
    // name is added without a check.
    if (!line.category.isEmpty())
        run += QStringLiteral("<span style='font-style:italic; color:#4B5563; font-size:13px;'>%1 - </span>")
                   .arg(escaped(line.category));
    run += QStringLiteral("<span style='font-weight:600; color:#111827; font-size:16px;'>%1</span>")
               .arg(escaped(line.name));
    if (!line.name2.isEmpty())
        run += QStringLiteral("<span style='font-style:italic; color:#6B7280; font-size:13px;'> (%1)</span>")
                   .arg(escaped(line.name2));
    if (!line.mg.isEmpty())
        run += QStringLiteral("<span style='color:#6B7280; font-size:13px;'> (%1)</span>").arg(escaped(line.mg));
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), item);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(latinFont(13));
    names->setStyleSheet(QStringLiteral("background: transparent;"));

    sheet::TimeBoxStyle boxStyle;
    boxStyle.captionFont = localFont(8);
    boxStyle.captionColor = kCaption;
    boxStyle.captionBackground = QColor(0xF3, 0xF4, 0xF6);
    boxStyle.countFont = latinFont(12, QFont::Bold);
    boxStyle.countColor = kInk;
    boxStyle.border = kLightGrey.darker(105);
    auto *times = new QHBoxLayout;
    times->setSpacing(4);
    // Added from the last count to the first, so the times read from right to left: morning, count
    // 0, is rightmost and night, count 3, leftmost. Counts 1, 0, 1, 2 appear on paper as 2, 1, 0,
    // 1. Keep each caption with its index when moving a box.
    times->addWidget(sheet::timeBox(QStringLiteral("شب"), counts.value(3), boxStyle, item));
    times->addWidget(sheet::timeBox(QStringLiteral("دیگر"), counts.value(2), boxStyle, item));
    times->addWidget(sheet::timeBox(QStringLiteral("چاشت"), counts.value(1), boxStyle, item));
    times->addWidget(sheet::timeBox(QStringLiteral("صبح"), counts.value(0), boxStyle, item));

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    // The names take all the spare width and wrap, while the time boxes keep their size at the
    // right edge.
    first->addWidget(names, 1, Qt::AlignVCenter);
    first->addLayout(times);
    column->addLayout(first);

    // Second row: timing and instruction on the left, the quantity on the right.
    // Timing and instruction read right to left, embedded in the left-to-right sheet.
    auto *usage = sheet::label(i18n::isolateRightToLeft(line.timing + QStringLiteral(" - ") + line.instruction),
                               localFont(12, QFont::Normal, true), kCaption, item);
    usage->setObjectName(QStringLiteral("lineUsage"));
    usage->setWordWrap(true);
    auto *qty = sheet::label(QStringLiteral("Qty: ") + line.qty, latinFont(13, QFont::Bold), kGreen, item);
    qty->setObjectName(QStringLiteral("lineQty"));
    qty->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    // As wide as a two-digit quantity at least, so short quantities line up.
    qty->setMinimumWidth(QFontMetrics(qty->font()).horizontalAdvance(QStringLiteral("Qty: 00")));
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(sheet::icon(QStringLiteral("schedule"), kGreen, 14, item), 0, Qt::AlignTop);
    second->addWidget(usage, 1);
    second->addWidget(qty, 0, Qt::AlignTop);
    column->addLayout(second);

    // The stretch gives the two rows all the width beside the number, so a long name wraps under
    // itself and not under the number.
    row->addLayout(column, 1);
    outer->addLayout(row);
    // A very light rule closes the line.
    outer->addWidget(sheet::rule(Qt::Horizontal, 1, QColor(0xEE, 0xF1, 0xF5), item));
    return item;
}

} // namespace kavoru::ui
