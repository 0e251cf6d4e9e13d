/*
 * Builds the green prescription page as one widget of fixed size: letterhead, patient strip, a
 * body with the clinical record beside the Rx area, and a footer. The constructor builds these
 * parts once, then fills them through showHeader() and showLines(), which run again whenever the
 * workflow signals a change of header or lines. Input boxes are bound to workflow columns by name.
 * Clicks do not change the sheet directly: adding and removing a medicine go to the workflow, and
 * the rows are drawn anew when linesChanged arrives.
 */
#include "prescription/prescription_sheet_two.h"

#include "core/translations.h"

#include "prescription/prescription_workflow.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

// The clinical-record column and its side paddings (20 left, 18 right).
constexpr int kRecordColumnWidth = 250;
// Both paddings in one sum: the column's layout takes 20 of it on the left and the rest on the
// right, and buildDottedInput() subtracts it to find the 250 - 38 = 212 that a row may fill.
constexpr int kRecordColumnPadding = 38;


const QColor kGreen(0x0C, 0x5C, 0x3D);
const QColor kCaption(0x6B, 0x72, 0x80);
const QColor kInk(0x1F, 0x29, 0x37);
const QColor kLightGrey(0xE5, 0xE7, 0xEB);
const QColor kBoxBorder(0xD1, 0xD5, 0xDB);
constexpr qreal kIconRatio = 3.0; // icons are drawn sharp in the 3x capture

const QString kDeleteHint = QStringLiteral("د حذف کولو لپاره ډبل کلیک وکړئ (Double click to delete)");

// Sizes are in pixels and not in points, so the text keeps its proportion to the fixed page
// whatever the screen's resolution. The family is left to the application's default font.
QFont sheetFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

// Like sheetFont(), but with the family named, for text in the local script. It has no italic
// parameter; a caller that wants italics sets them on the label's font afterwards.
QFont localFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font(QString::fromLatin1(kLocalFontFamily));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *makeLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // HexArgb keeps the colour's alpha, which the plain name() would drop. The transparent
    // background lets the parent show through, such as the green of the letterhead.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(color.name(QColor::HexArgb)));
    return label;
}

QLabel *makeIcon(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(iconPixmap(name, color, size, kIconRatio));
    // The label is fixed to the size in layout pixels, so the icon ratio affects sharpness and not
    // the room taken.
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// Only the thickness is fixed; the length is whatever the layout gives. The alpha is kept in the
// colour, which the half-green heading rule and the faint white letterhead rule need.
QFrame *makeRule(Qt::Orientation orientation, int thickness, const QColor &color, QWidget *parent)
{
    auto *rule = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        rule->setFixedHeight(thickness);
    else
        rule->setFixedWidth(thickness);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color.name(QColor::HexArgb)));
    return rule;
}

// A one-line caption that ends in an ellipsis when it gets less room than it needs.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // A plain label asks for its whole text as the minimum width, so a layout would not squeeze
    // it. Here one letter and the ellipsis are enough, and the height stays that of the normal
    // hint.
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("W…")), sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour comes from the palette's WindowText, which buildStripInput() sets for its
        // captions.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // Text that fits the width comes back unchanged, so the ellipsis appears only when room is
        // short.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        // Like QLabel, the text's own direction, whatever the painter was given.
        const int direction = text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        painter.drawText(rect(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | direction,
                         shown);
    }
};

// A line of dots filling whatever width it gets, cut at its end.
class DottedLeader : public QWidget
{
public:
    explicit DottedLeader(QWidget *parent)
        : QWidget(parent)
    {
        // With an ignored width the leader makes no claim of its own: it takes what caption, box
        // and unit leave, and shrinks when the box grows.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The dots are drawn from the left in a single line, so a run that is too long passes the
        // right edge, where the clip ends it.
        painter.setClipRect(rect());
        painter.setFont(sheetFont(12));
        QColor color = kCaption;
        color.setAlphaF(0.3);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         QStringLiteral("........................................................"
                                        "................................."));
    }
};

// The Rx area: its faint watermark under the lines.
class RxArea : public QWidget
{
public:
    explicit RxArea(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("rxArea"));
        // The lines may need more room than the page has: they are cut at the area's end
        // instead of pushing the footer off the page.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Must be set before the pixmap is drawn, as it affects only what is painted after it.
        // Children are painted after their parent, which puts the medicine lines over the mark.
        painter.setOpacity(0.02);
        const int size = 280;
        // Centres the mark: in an area 500 wide it starts at (500 - 280) / 2 = 110. In an area
        // smaller than 280 the offset turns negative and the mark is cut equally on both sides.
        painter.drawPixmap(QRect((width() - size) / 2, (height() - size) / 2, size, size),
                           iconPixmap(QStringLiteral("local_hospital"), kGreen, size, 1.0));
    }
};

// One medicine line: removed by a double click.
class MedicineItem : public QFrame
{
public:
    MedicineItem(int index, PrescriptionWorkflow *workflow, QWidget *parent)
        : QFrame(parent)
        , m_index(index)
        , m_workflow(workflow)
    {
    }

protected:
    // If the removal signals linesChanged at once, showLines() runs while this handler is still
    // active in the item. For that reason showLines() must not delete the items on the spot.
    void mouseDoubleClickEvent(QMouseEvent *) override { m_workflow->removeLine(m_index); }

private:
    // The line's place in the workflow's list when the item was built. Once a line before it is
    // removed the number no longer fits, so items have to be rebuilt whenever the list changes.
    int m_index;
    // Not owned; the workflow must outlive the item.
    PrescriptionWorkflow *m_workflow;
};

// The add control of the Rx area: an add icon and a hint, on a background that turns light
// grey under the mouse. It is part of the printed sheet, so it paints itself left to right
// whatever direction the interface has.
class AddControl : public QAbstractButton
{
public:
    AddControl(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setFont(sheetFont(13, QFont::Normal, true));
        setCursor(Qt::PointingHandCursor);
        // A click then does not take the focus from a box that is being edited, and the tab key
        // passes the control by.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt send the hover events that event() waits for.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The width is 10 + 18 + 8 + text + 10, so a text of 200 gives 246. The height is the larger
    // of icon and text line plus 9 above and below, which makes at least 36.
    QSize sizeHint() const override
    {
        return {kPadding + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + kPadding,
                qMax(kIcon, fontMetrics().height()) + 2 * 9};
    }

protected:
    bool event(QEvent *event) override
    {
        // Only the background depends on the mouse, so a repaint is enough. The event still goes
        // on to the base class, which does the button's own handling.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QAbstractButton::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Paints at the hinted size even when the widget is given more room, so the grey
        // background hugs icon and text; in a smaller widget it is cut down to fit.
        const QSize size = sizeHint().boundedTo(this->size());
        if (underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xF3, 0xF4, 0xF6));
            painter.drawRoundedRect(QRect(QPoint(0, 0), size), 6, 6);
        }
        // At a height of 36 the icon starts at (36 - 18) / 2 = 9.
        const int y = (size.height() - kIcon) / 2;
        painter.drawPixmap(QRect(kPadding, y, kIcon, kIcon),
                           iconPixmap(QStringLiteral("add"), kCaption, kIcon, kIconRatio));
        painter.setPen(kCaption);
        // The text starts after padding, icon and gap, at 10 + 18 + 8 = 36, and leaves the padding
        // free on the right.
        const QRect textRect(kPadding + kIcon + kGap, 0, size.width() - kPadding - kIcon - kGap, size.height());
        // The text begins with local-script words; the forced direction keeps the bracketed Latin
        // part to their right.
        painter.drawText(textRect, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine
                                       | Qt::TextForceLeftToRight,
                         text());
    }

private:
    static constexpr int kPadding = 10;
    static constexpr int kIcon = 18;
    static constexpr int kGap = 8;
};

// Every medicine text placed in the rich-text run below goes through this; a raw angle bracket or
// ampersand in a name would be read as markup.
QString escaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

PrescriptionSheetTwo::PrescriptionSheetTwo(PrescriptionWorkflow *workflow, QWidget *parent)
    : QWidget(parent)
    , m_workflow(workflow)
{
    setObjectName(QStringLiteral("sheet"));
    // The page does not grow with its content; the parts below share this one size between them.
    setFixedSize(kWidth, kHeight);
    // Child widgets inherit the direction, so an interface that runs right to left does not mirror
    // the printed page.
    setLayoutDirection(Qt::LeftToRight);
    // The boxes of the sheet are part of the printed page: no frames or fills of their own.
    setStyleSheet(QStringLiteral(
        "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
        " color: %1; selection-background-color: #A7F3D0; selection-color: %1; }"
        "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"
        "QLineEdit[sheetRole=\"strip\"] { border-bottom: 1px solid #374151; padding: 0 2px 1px 2px; }"
        "QLineEdit[sheetRole=\"strip\"]:focus { border-bottom: 1px solid #374151; padding: 0 2px 1px 2px; }"
        "QLineEdit[sheetRole=\"record\"], QLineEdit[sheetRole=\"record\"]:focus {"
        " background: white; border: 1px solid %2; border-radius: 3px; padding: 0 2px; }")
                      .arg(kInk.name(), kBoxBorder.name()));

    auto *layout = new QVBoxLayout(this);
    // Without margins the letterhead and the green rules reach the page's edges; each part brings
    // its own inner margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildLetterhead());
    layout->addWidget(makeRule(Qt::Horizontal, 2, kGreen, this));
    layout->addWidget(buildPatientStrip());
    layout->addWidget(makeRule(Qt::Horizontal, 2, kGreen, this));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildClinicalRecord());
    body->addWidget(buildRxArea(), 1);
    // The body is the only part with a stretch, so it takes the height the others leave and the
    // footer stays at the bottom.
    layout->addLayout(body, 1);

    layout->addWidget(makeRule(Qt::Horizontal, 2, kGreen, this));
    layout->addWidget(buildFooter());

    // The first fill is done by hand, since the signals tell of later changes only. Both methods
    // write to labels and layouts made by the build calls above, so they must come after them.
    showHeader();
    showLines();
    connect(workflow, &PrescriptionWorkflow::headerChanged, this, &PrescriptionSheetTwo::showHeader);
    connect(workflow, &PrescriptionWorkflow::linesChanged, this, &PrescriptionSheetTwo::showLines);
}

// Fills the paper white itself, so that neither the theme's window colour nor whatever lies behind
// the sheet shows through.
void PrescriptionSheetTwo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

QWidget *PrescriptionSheetTwo::buildLetterhead()
{
    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("letterhead"));
    // The selector names the object because QLabel is a QFrame too: a rule for QFrame alone would
    // reach the labels inside the band as well.
    band->setStyleSheet(QStringLiteral("QFrame#letterhead { background: %1; }").arg(kGreen.name()));

    QFont nameFont = sheetFont(22, QFont::Bold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    // The six header and footer labels start empty and are kept as members, for showHeader() to
    // fill.
    m_nameEn = makeLabel(QString(), nameFont, Qt::white, band);
    m_nameEn->setObjectName(QStringLiteral("nameEn"));
    m_specialtyEn = makeLabel(QString(), sheetFont(12), Qt::white, band);
    m_specialtyEn->setObjectName(QStringLiteral("specialtyEn"));
    m_nameLocal = makeLabel(QString(), localFont(24, QFont::Bold), Qt::white, band);
    m_nameLocal->setObjectName(QStringLiteral("nameLocal"));
    m_specialtyLocal = makeLabel(QString(), localFont(13), Qt::white, band);
    m_specialtyLocal->setObjectName(QStringLiteral("specialtyLocal"));
    // The local names stand against the right edge; AlignAbsolute means the physical right,
    // whatever the layout direction.
    for (QLabel *label : {m_nameLocal, m_specialtyLocal})
        label->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    // With an ignored width a long name cannot widen its half at the other's cost; the stretches
    // below alone set the halves.
    for (QLabel *label : {m_nameEn, m_specialtyEn, m_nameLocal, m_specialtyLocal})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    // The stretches above and below centre the two lines in the band's height, also when the other
    // column is taller.
    left->addStretch();
    left->addWidget(m_nameEn);
    left->addWidget(m_specialtyEn);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    right->addStretch();
    right->addWidget(m_nameLocal);
    right->addWidget(m_specialtyLocal);
    right->addStretch();

    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(30, 22, 30, 22);
    row->setSpacing(24);
    row->addLayout(left, 1);
    // A white with alpha 51 of 255, one fifth, so the green shows through the rule.
    row->addWidget(makeRule(Qt::Vertical, 1, QColor(255, 255, 255, 51), band));
    row->addLayout(right, 1);
    return band;
}

QWidget *PrescriptionSheetTwo::buildPatientStrip()
{
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("patientStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(28, 12, 28, 12);
    row->setSpacing(18);
    // The inputs ignore their own width, so only the shares 3, 2, 2 and 5 count. If 600 is left to
    // share, each of the 12 parts is 50, which gives 150, 100, 100 and 250, the most for the date.
    row->addWidget(buildStripInput(QStringLiteral("Name:"), QStringLiteral("patient_name"), QString()), 3);
    row->addWidget(buildStripInput(QStringLiteral("Age/Sex:"), QStringLiteral("age"), QString()), 2);
    // The weight column is bound a second time in the clinical record. The boxes have different
    // object names, strip_weight and record_weight.
    row->addWidget(buildStripInput(QStringLiteral("Weight:"), QStringLiteral("weight"), QStringLiteral("kg")), 2);
    row->addWidget(buildStripInput(QStringLiteral("Date:"), QStringLiteral("visit_date"), QString()), 5);
    return strip;
}

QWidget *PrescriptionSheetTwo::buildStripInput(const QString &caption, const QString &column,
                                               const QString &unit)
{
    auto *input = new QWidget(this);
    // Needed for the strip's shares: with a normal policy a long caption or value could pull width
    // from its neighbours.
    input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    // The caption may shrink to an ellipsis, which leaves a narrow input room for its box.
    auto *label = new ElidedLabel(caption, input);
    label->setFont(sheetFont(13));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kCaption);
    label->setPalette(palette);
    row->addWidget(label, 0, Qt::AlignBottom);

    auto *box = new QLineEdit(input);
    box->setObjectName(QStringLiteral("strip_") + column);
    // Selects the sheet's style rule for strip boxes, a line below the text and no frame. Qt does
    // not apply such a rule again by itself when the property changes later, so it is set here,
    // before the box is shown.
    box->setProperty("sheetRole", QStringLiteral("strip"));
    box->setFont(sheetFont(13, QFont::Bold));
    // The caption is a separate label, so a screen reader would not connect it with the box
    // without this name.
    box->setAccessibleName(caption);
    box->setMinimumWidth(24);
    m_workflow->bindField(box, column);
    row->addWidget(box, 1, Qt::AlignBottom);

    // Without a unit no label is added, and the box runs to the end of its share.
    if (!unit.isEmpty())
        row->addWidget(makeLabel(unit, sheetFont(12), kCaption, input), 0, Qt::AlignBottom);
    return input;
}

QWidget *PrescriptionSheetTwo::buildClinicalRecord()
{
    auto *columnWidget = new QFrame(this);
    columnWidget->setObjectName(QStringLiteral("clinicalRecord"));
    columnWidget->setFixedWidth(kRecordColumnWidth);
    // Bound to the object name, as the labels and rules inside are frames too and would otherwise
    // get the border as well.
    columnWidget->setStyleSheet(QStringLiteral("QFrame#clinicalRecord { border-right: 1px solid %1; }")
                                    .arg(kLightGrey.name()));
    auto *column = new QVBoxLayout(columnWidget);
    // The right margin is what is left of the padding: 38 - 20 = 18.
    column->setContentsMargins(20, 22, kRecordColumnPadding - 20, 20);
    column->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(makeLabel(QStringLiteral("CLINICAL RECORD"), sheetFont(13, QFont::Bold), kGreen,
                                 columnWidget));
    QColor halfGreen = kGreen;
    halfGreen.setAlphaF(0.5);
    heading->addWidget(makeRule(Qt::Horizontal, 1, halfGreen, columnWidget), 1, Qt::AlignVCenter);
    column->addLayout(heading);
    column->addSpacing(4);

    column->addWidget(buildDottedInput(QStringLiteral("BP:"), QStringLiteral("bp"), QString()));
    // The caption on paper is PR while the column key is br; bindField() goes by the key, so the
    // two need not match.
    column->addWidget(buildDottedInput(QStringLiteral("PR:"), QStringLiteral("br"), QString()));
    column->addWidget(buildDottedInput(QStringLiteral("RR:"), QStringLiteral("rr"), QString()));
    column->addWidget(buildDottedInput(QStringLiteral("Temp:"), QStringLiteral("temperature"),
                                       QStringLiteral("°C")));
    column->addWidget(buildDottedInput(QStringLiteral("Wt:"), QStringLiteral("weight"), QStringLiteral("kg")));
    column->addWidget(buildDottedInput(QStringLiteral("SPO2:"), QStringLiteral("spo2"), QStringLiteral("%")));
    column->addWidget(buildDottedInput(QStringLiteral("Diagnosis:"), QStringLiteral("diagnosis"), QString()));

    column->addSpacing(6);
    column->addWidget(makeRule(Qt::Horizontal, 1, kLightGrey, columnWidget));
    column->addSpacing(6);
    const QString adviceCaption = QStringLiteral("Special Advice:");
    column->addWidget(makeLabel(adviceCaption, sheetFont(13, QFont::Bold), kGreen, columnWidget));
    auto *advice = new QPlainTextEdit(columnWidget);
    advice->setObjectName(QStringLiteral("record_parhez"));
    advice->setPlaceholderText(QStringLiteral("..."));
    advice->setAccessibleName(adviceCaption);
    advice->setFont(sheetFont(13));
    advice->setFrameShape(QFrame::NoFrame);
    // Scroll bars would be captured with the page, so both are switched off.
    advice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    advice->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport paints no background of its own, so the white paper shows through.
    advice->viewport()->setAutoFillBackground(false);
    advice->document()->setDocumentMargin(2);
    // Room for four lines: with a line spacing of 16 this is 16 * 4 + 8 = 72. The document margin
    // of 2 above and below takes 4 of the extra 8.
    advice->setFixedHeight(QFontMetrics(advice->font()).lineSpacing() * 4 + 8);
    m_workflow->bindField(advice, QStringLiteral("parhez"));
    column->addWidget(advice);
    // Takes up the rest of the column, so the inputs stay together at the top instead of spreading
    // out.
    column->addStretch(1);
    return columnWidget;
}

QWidget *PrescriptionSheetTwo::buildDottedInput(const QString &caption, const QString &column,
                                                const QString &unit)
{
    constexpr int kUnitWidth = 22;
    auto *input = new QWidget(this);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    QLabel *captionLabel = makeLabel(caption, sheetFont(13), kCaption, input);
    row->addWidget(captionLabel, 0, Qt::AlignBottom);
    // The leader is the one part of the row with a stretch, so it gives way when the box gets
    // wider.
    row->addWidget(new DottedLeader(input), 1, Qt::AlignBottom);

    auto *box = new QLineEdit(input);
    box->setObjectName(QStringLiteral("record_") + column);
    box->setProperty("sheetRole", QStringLiteral("record"));
    box->setFixedSize(40, 24);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(sheetFont(12, QFont::Bold));
    box->setAccessibleName(caption);
    m_workflow->bindField(box, column);
    row->addWidget(box, 0, Qt::AlignBottom);
    // The box is 40 wide for the usual few characters; a longer value ("120/80") widens it
    // over the dotted leader, so the printed sheet never shows a clipped reading.
    const int widest = kRecordColumnWidth - kRecordColumnPadding - captionLabel->sizeHint().width()
                       - kUnitWidth - 3 * row->spacing();
    // With a caption 70 wide, widest is 250 - 38 - 70 - 22 - 3 * 4 = 108. A text 48 wide then gets
    // a box of 60, one of 20 would need 32 and stays at 40, and one of 150 stops at 108. The added
    // 12 leaves room for the border and padding around the text.
    connect(box, &QLineEdit::textChanged, box, [box, widest](const QString &text) {
        const int needed = box->fontMetrics().horizontalAdvance(text) + 12;
        // The inner qMax keeps the bounds in order: qBound needs a lower bound that is not above
        // the upper one, and a very long caption could push widest below 40.
        box->setFixedWidth(qBound(40, needed, qMax(40, widest)));
    });

    // The unit label is added even when it is empty, and at a fixed width, so that the boxes of
    // all rows end at the same place.
    auto *unitLabel = makeLabel(unit, sheetFont(11), kCaption, input);
    unitLabel->setFixedWidth(kUnitWidth);
    row->addWidget(unitLabel, 0, Qt::AlignBottom);
    return input;
}

QWidget *PrescriptionSheetTwo::buildRxArea()
{
    auto *area = new RxArea(this);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(26, 18, 26, 16);
    column->setSpacing(8);
    column->addWidget(makeLabel(QStringLiteral("Rx"), sheetFont(28, QFont::Bold, true), kGreen, area));

    // The rows have a container and layout of their own, so showLines() can empty them without
    // touching the Rx mark or the add control.
    m_linesBox = new QWidget(area);
    m_linesBox->setObjectName(QStringLiteral("medicineLines"));
    m_lines = new QVBoxLayout(m_linesBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(0);
    column->addWidget(m_linesBox);

    auto *add = new AddControl(QStringLiteral("دوا اضافه کړئ (Click to search...)"), area);
    add->setObjectName(QStringLiteral("addMedicineControl"));
    connect(add, &QAbstractButton::clicked, m_workflow, &PrescriptionWorkflow::showAddMedicineDialog);
    // The left alignment keeps the control at its hinted width instead of stretching it across the
    // area.
    column->addWidget(add, 0, Qt::AlignLeft);
    // Takes the free height below, so the rows start at the top and the add control follows
    // directly after the last one.
    column->addStretch(1);
    return area;
}

QWidget *PrescriptionSheetTwo::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(28, 12, 28, 14);
    row->setSpacing(6);
    m_phone = makeLabel(QString(), sheetFont(13, QFont::Bold), kGreen, footer);
    m_phone->setObjectName(QStringLiteral("phone"));
    m_address = makeLabel(QString(), localFont(13, QFont::Bold), kGreen, footer);
    m_address->setObjectName(QStringLiteral("addressLocal"));
    m_address->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);

    auto *left = new QHBoxLayout;
    left->setSpacing(6);
    left->addWidget(makeIcon(QStringLiteral("phone"), kGreen, 16, footer));
    left->addWidget(m_phone);
    left->addStretch();
    auto *right = new QHBoxLayout;
    right->setSpacing(6);
    // The leading stretch pushes the icon and the address together to the right edge, mirroring
    // the phone on the left.
    right->addStretch();
    right->addWidget(makeIcon(QStringLiteral("location_on"), kGreen, 16, footer));
    right->addWidget(m_address);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    return footer;
}

// Writes all six labels at each call, so a value that has become empty also clears its old text.
// It relies on buildLetterhead() and buildFooter() having made the labels.
void PrescriptionSheetTwo::showHeader()
{
    const HeaderValues &h = m_workflow->header();
    m_nameEn->setText(h.nameEn);
    m_specialtyEn->setText(h.specialtyEn);
    m_nameLocal->setText(h.nameLocal);
    m_specialtyLocal->setText(h.specialtyLocal);
    m_phone->setText(h.phone);
    m_address->setText(h.addressLocal);
}

// Goes through the layout and not through the children of m_linesBox: rows that showLines() has
// taken out may still be children there, waiting for their deletion, and must not be counted.
QList<QWidget *> PrescriptionSheetTwo::lineWidgets() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < m_lines->count(); ++i)
        if (QWidget *w = m_lines->itemAt(i)->widget())
            widgets << w;
    return widgets;
}

// Rebuilds all rows instead of changing single ones, because each row carries its number and its
// index, and both shift when a line before it goes.
void PrescriptionSheetTwo::showLines()
{
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        // The widget is not owned by the layout item, so it is deleted separately. It must be
        // deleteLater(), since the double click that led here may still be running inside one of
        // these widgets.
        if (QWidget *w = item->widget())
            w->deleteLater();
        // takeAt() hands the item over to the caller, so it has to be deleted here.
        delete item;
    }
    const QList<MedicineLine> &lines = m_workflow->lines();
    for (int i = 0; i < lines.size(); ++i)
        m_lines->addWidget(buildMedicineItem(i, lines[i]));
}

QWidget *PrescriptionSheetTwo::buildMedicineItem(int index, const MedicineLine &line)
{
    // The counts are taken by position further down, 0 to 3, one for each time box.
    const QStringList counts = splitDose(line.dose, m_workflow->traits().storage.doseDefaults);
    auto *item = new MedicineItem(index, m_workflow, m_linesBox);
    item->setObjectName(QStringLiteral("medicineLine"));
    item->setToolTip(kDeleteHint);
    auto *outer = new QVBoxLayout(item);
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // The index counts from 0 and the printed number from 1.
    row->addWidget(makeLabel(QStringLiteral("%1. ").arg(index + 1), sheetFont(15, QFont::Bold), kGreen, item),
                   0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);

    // First row: category, name, second name and strength on the left; the time boxes on the right.
    QString run;
    // Category "Tab", name "Amoxicillin", no second name and strength "500" give "Tab -
    // Amoxicillin (500)". Each optional part brings its own dash or brackets, so an empty one
    // leaves no trace.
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
    // The paragraph's direction is fixed, so a name in a right-to-left script does not turn the
    // order of the parts around.
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), item);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(sheetFont(13));
    names->setStyleSheet(QStringLiteral("background: transparent;"));

    auto *times = new QHBoxLayout;
    times->setSpacing(4);
    // The boxes are added from the last count to the first, so that they read from right to left:
    // counts 1, 0, 0, 2 stand on paper as 2, 0, 0, 1. For a missing count value() returns an empty
    // string, and the box stays blank.
    times->addWidget(buildTimeBox(QStringLiteral("شب"), counts.value(3)));
    times->addWidget(buildTimeBox(QStringLiteral("دیگر"), counts.value(2)));
    times->addWidget(buildTimeBox(QStringLiteral("چاشت"), counts.value(1)));
    times->addWidget(buildTimeBox(QStringLiteral("صبح"), counts.value(0)));

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    // The four time boxes take 4 * 36 + 3 * 4 = 156; the names get the remaining width and wrap
    // within it.
    first->addWidget(names, 1, Qt::AlignVCenter);
    first->addLayout(times);
    column->addLayout(first);

    // Second row: timing and instruction on the left, the quantity on the right.
    // Timing and instruction read right to left, embedded in the left-to-right sheet.
    auto *usage = makeLabel(i18n::isolateRightToLeft(line.timing + QStringLiteral(" - ") + line.instruction),
                            localFont(12), kCaption, item);
    QFont usageFont = usage->font();
    usageFont.setItalic(true);
    usage->setFont(usageFont);
    usage->setObjectName(QStringLiteral("lineUsage"));
    auto *qty = makeLabel(QStringLiteral("Qty: ") + line.qty, sheetFont(13, QFont::Bold), kGreen, item);
    qty->setObjectName(QStringLiteral("lineQty"));
    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    second->addWidget(makeIcon(QStringLiteral("schedule"), kGreen, 14, item));
    second->addWidget(usage);
    // Pushes the quantity to the right edge of the row.
    second->addStretch(1);
    second->addWidget(qty);
    column->addLayout(second);

    row->addLayout(column, 1);
    outer->addLayout(row);
    // A very light rule closes the line.
    outer->addWidget(makeRule(Qt::Horizontal, 1, QColor(0xEE, 0xF1, 0xF5), item));
    return item;
}

QWidget *PrescriptionSheetTwo::buildTimeBox(const QString &caption, const QString &count)
{
    // Starts as a child of m_linesBox. Once the nested layouts are joined to the item's layout, Qt
    // makes the box a child of the item, so it is deleted together with the row.
    auto *box = new QFrame(m_linesBox);
    box->setObjectName(QStringLiteral("timeBox"));
    box->setFixedWidth(36);
    // The selector keeps the rounded border on the box itself and off the two labels in it, which
    // are frames as well.
    box->setStyleSheet(QStringLiteral("QFrame#timeBox { border: 1px solid %1; border-radius: 4px; background: white; }")
                           .arg(kLightGrey.darker(105).name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 2);
    column->setSpacing(1);
    auto *captionLabel = makeLabel(caption, localFont(8), kCaption, box);
    captionLabel->setObjectName(QStringLiteral("timeCaption"));
    captionLabel->setAlignment(Qt::AlignCenter);
    // This replaces the whole style sheet that makeLabel() set, so the colour has to be given
    // again.
    captionLabel->setStyleSheet(QStringLiteral("color: %1; background: #F3F4F6; border: none;")
                                    .arg(kCaption.name()));
    auto *countLabel = makeLabel(count, sheetFont(12, QFont::Bold), kInk, box);
    countLabel->setObjectName(QStringLiteral("timeCount"));
    countLabel->setAlignment(Qt::AlignCenter);
    countLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(kInk.name()));
    column->addWidget(captionLabel);
    column->addWidget(countLabel);
    return box;
}

} // namespace kavoru::ui
