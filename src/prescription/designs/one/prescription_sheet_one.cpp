/*
 * Builds and paints one sheet of the free-layout design. The first page turns a list of canvas
 * elements into widgets, keeping those whose kind is unchanged so that an edit in progress
 * survives a refresh; a continuation page has just an Rx area. The picture, the capture flag and
 * the hide flag are shared state, and applyState() works out from them which captions, marks and
 * editing aids are visible. Each method that changes this state or the elements must therefore end
 * with applyState(). The medicine lines are built here one at a time for the Rx area to hold.
 */
#include "prescription/designs/one/prescription_sheet_one.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavoru::ui {
namespace {

using sheet::latinFont;
using sheet::localFont;

const QColor kCategoryGreen(0x0C, 0x5C, 0x3D);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kRed(0xE8, 0x11, 0x23);

// A black bar filling its box, or a black frame 1.5 wide around it.
class Shape : public QWidget
{
public:
    Shape(bool filled, QWidget *parent)
        : QWidget(parent)
        , m_filled(filled)
    {
        setObjectName(filled ? QStringLiteral("lineShape") : QStringLiteral("rectShape"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_filled) {
            p.fillRect(rect(), Qt::black);
            return;
        }
        // A pen is centred on its path, so half its width, 0.75, is taken off each side. In a box
        // 100 wide the line then covers 0 to 1.5 and 98.5 to 100 instead of being cut off at the
        // edge.
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }

private:
    bool m_filled;
};

// Names typed as text go into rich-text labels; without this a "<" in them would be read as
// markup.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

// The first page starts without elements and gets them from showItems(). A continuation page
// builds its Rx area at once, at the default margins, until placeContinuation() gives it another
// frame.
PrescriptionSheetOne::PrescriptionSheetOne(PrescriptionDraft *draft, int page, QWidget *parent)
    : PrescriptionSheet(draft, page, parent)
{
    // The boxes are part of the printed page: no frames or fills of their own.
    setStyleSheet(QStringLiteral(
        "QLineEdit, QPlainTextEdit { border: none; border-radius: 0; padding: 0; background: transparent;"
        " color: black; selection-background-color: #CBD5E1; selection-color: black; }"
        "QLineEdit:focus, QPlainTextEdit:focus { border: none; padding: 0; }"));
    if (isContinuation()) {
        m_rx = buildRxArea(this);
        placeContinuation(kContinuationMargin, kWidth - 2 * kContinuationMargin);
    }
}

sheet::RxArea *PrescriptionSheetOne::buildRxArea(QWidget *parent)
{
    QLabel *mark = sheet::label(QStringLiteral("Rx"), latinFont(30, QFont::Bold, true), Qt::black, parent);
    mark->setObjectName(QStringLiteral("rxMark"));
    mark->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    auto *add =
        new sheet::AddControl(QStringLiteral("دوا اضافه کړئ"), localFont(12, QFont::Bold), kCategoryGreen, parent);
    // Focus is cleared first, so the box being edited handles its loss of focus before the request
    // goes out.
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        emit addMedicineRequested();
    });
    auto *rx = new sheet::RxArea(mark, add, QMargins(0, 0, 0, 0), 4, parent);
    rx->setObjectName(QStringLiteral("rxArea"));
    return rx;
}

// Sets the horizontal frame of the Rx area; top and height are fixed by the margins. The screen
// calls it for continuation pages only.
void PrescriptionSheetOne::placeContinuation(int x, int width)
{
    if (!m_rx)
        return;
    // The width is bounded first, because the room left for x depends on it: an x too far right is
    // pulled back to kWidth - w, so the area ends at the sheet's edge.
    const int w = qBound(kMinContinuationWidth, width, kWidth - 2 * kContinuationMargin);
    const int left = qBound(0, x, kWidth - w);
    m_rx->setGeometry(left, kContinuationMargin, w, kHeight - 2 * kContinuationMargin);
}

// Makes the inside of an element according to its type. Building an "rx" element also points m_rx
// at the new area, so an old block must be discarded before its replacement is built.
QWidget *PrescriptionSheetOne::buildContent(const CanvasItem &item)
{
    if (item.type == QLatin1String("rx")) {
        sheet::RxArea *rx = buildRxArea(this);
        m_rx = rx;
        return rx;
    }
    if (item.type == QLatin1String("line") || item.type == QLatin1String("rect"))
        return new Shape(item.type == QLatin1String("line"), this);
    if (item.type != QLatin1String("input"))
        return new QWidget(this); // nothing to draw

    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("input_") + item.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // A single line is centred against its caption; with more lines the caption stays level with
    // the top.
    const Qt::Alignment vertical = item.maxLines <= 1 ? Qt::AlignVCenter : Qt::AlignTop;
    QLabel *caption = sheet::label(item.label, latinFont(13, QFont::Bold), Qt::black, row);
    caption->setObjectName(QStringLiteral("caption"));
    layout->addWidget(caption, 0, vertical);

    const QFont boxFont = latinFont(14, QFont::Bold);
    // Gives the box a name for screen readers even where the element has no caption.
    const QString name = item.label.isEmpty() ? item.id : item.label;
    QWidget *box = nullptr;
    // One line or fewer gives a single-line field, more a plain text box. In both, an element
    // without a controller gets a box that is not bound to the draft.
    if (item.maxLines <= 1) {
        auto *field = new sheet::SheetField(row);
        field->setFont(boxFont);
        if (item.controller)
            sheet::bindField(draft(), field, *item.controller);
        box = field;
    } else {
        auto *text = new QPlainTextEdit(row);
        text->setFont(boxFont);
        text->setFrameShape(QFrame::NoFrame);
        // Tab goes on to the next box instead of putting a tab character into the text.
        text->setTabChangesFocus(true);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->viewport()->setAutoFillBackground(false);
        text->document()->setDocumentMargin(2);
        // Room for exactly maxLines lines: at a line spacing of 17, three lines give 57. The
        // document margin of 2 above and below uses 4 of the extra 6.
        text->setFixedHeight(QFontMetrics(boxFont).lineSpacing() * item.maxLines + 6);
        if (item.controller)
            sheet::bindField(draft(), text, *item.controller);
        box = text;
    }
    box->setObjectName(QStringLiteral("field_") + item.id);
    box->setAccessibleName(name);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(box, 1, vertical);
    return row;
}

void PrescriptionSheetOne::discard(CanvasItemWidget *widget)
{
    // Removed from a click on its own button: deleted once that click is over.
    if (m_rx && widget->isAncestorOf(m_rx))
        m_rx = nullptr;
    widget->hide();
    widget->deleteLater();
}

// Brings the widgets in line with the list, matched by id: those no longer listed go, known ones
// are updated in place and new ones are built.
void PrescriptionSheetOne::showItems(const QList<CanvasItem> &items)
{
    QSet<QString> ids;
    for (const CanvasItem &item : items)
        ids.insert(item.id);
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        discard(it.value());
        it = m_items.erase(it);
    }
    for (const CanvasItem &item : items) {
        CanvasItemWidget *widget = m_items.value(item.id);
        if (widget) {
            // A stored element whose kind changed is made anew.
            if (widget->item().type != item.type || widget->item().maxLines != item.maxLines
                || widget->item().label != item.label) {
                discard(widget);
                widget = nullptr;
            } else {
                widget->setItem(item);
            }
        }
        if (!widget) {
            widget = new CanvasItemWidget(item, buildContent(item), this);
            connect(widget, &CanvasItemWidget::moveFinished, this, &PrescriptionSheetOne::moveFinished);
            connect(widget, &CanvasItemWidget::resizeFinished, this, &PrescriptionSheetOne::resizeFinished);
            connect(widget, &CanvasItemWidget::resizing, this, &PrescriptionSheetOne::resizing);
            connect(widget, &CanvasItemWidget::removeRequested, this, &PrescriptionSheetOne::removeRequested);
            m_items.insert(item.id, widget);
            // A child added to a parent that is already visible stays hidden until it is shown.
            widget->show();
        }
        // Raising each in turn makes the stacking follow the list: later elements lie above
        // earlier ones.
        widget->raise();
    }
    applyState();
}

void PrescriptionSheetOne::setBackground(const QImage &image, qreal opacity, BackgroundFit fit)
{
    m_background = image;
    m_opacity = opacity;
    m_fit = fit;
    applyState();
    update();
}

// The capture flag hides the editing aids and the hide flag the picture; they are separate, since
// a capture may keep the picture.
void PrescriptionSheetOne::setCaptureState(bool capturing, bool hideBackground)
{
    m_capturing = capturing;
    m_hideBackground = hideBackground;
    applyState();
    update();
}

// Decides both the painting and the captions. Continuation pages do not draw the picture, whatever
// setBackground() gave them.
bool PrescriptionSheetOne::isPictureDrawn() const
{
    return !isContinuation() && !m_background.isNull() && !m_hideBackground;
}

// Can be called any number of times, as it derives everything from the current state. Captions and
// the Rx mark show only while no picture is drawn: they are hidden over a picture and return in an
// export that leaves it out.
void PrescriptionSheetOne::applyState()
{
    const bool captions = !isPictureDrawn();
    for (CanvasItemWidget *widget : std::as_const(m_items)) {
        widget->setEditing(!m_capturing);
        if (QWidget *caption = widget->content()->findChild<QLabel *>(QStringLiteral("caption")))
            caption->setVisible(captions && !widget->item().label.isEmpty());
        widget->setItem(widget->item()); // an input's height follows its caption
    }
    if (m_rx) {
        if (QWidget *mark = m_rx->findChild<QLabel *>(QStringLiteral("rxMark")))
            mark->setVisible(captions);
        // Lines already built are switched here; buildLine() reads the same flag for those built
        // later.
        for (QWidget *line : m_rx->lines())
            if (QWidget *remove = line->findChild<QWidget *>(QStringLiteral("deleteLineButton")))
                remove->setVisible(!m_capturing);
        if (m_capturing)
            m_rx->addControl()->hide();
    }
}

void PrescriptionSheetOne::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The white ground comes first and at full strength, so the picture fades towards white: at
    // opacity 0.4 a black pixel comes out as grey 153.
    painter.fillRect(rect(), Qt::white);
    if (!isPictureDrawn())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.setOpacity(m_opacity);
    // The target rectangle depends on the fit and may have other proportions than the sheet, hence
    // the clipping above.
    painter.drawImage(canvas::backgroundRect(m_background.size(), size(), m_fit), m_background);
}

// Builds the row for one medicine: the names with the usage below, then quantity, dose and the
// delete button. `index` is the line's place in the draft, counted from 0.
QWidget *PrescriptionSheetOne::buildLine(int index, const MedicineLine &line)
{
    auto *item = new QFrame(m_rx ? m_rx->linesBox() : this);
    item->setObjectName(QStringLiteral("medicineLine"));
    item->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(4);

    auto *wide = new QWidget(item);
    // Ignored drops the text's own preferred width, so a long name wraps instead of pushing the
    // columns out. In a row 500 wide, the fixed parts (50, 80 and 18) and three gaps of 4 leave it
    // 340.
    QSizePolicy widePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    widePolicy.setHorizontalStretch(5);
    wide->setSizePolicy(widePolicy);
    auto *column = new QVBoxLayout(wide);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QString run = QStringLiteral("<span style='font-weight:bold; font-size:13px;'>%1. </span>").arg(index + 1);
    // Both values go in through one arg() call, which replaces the markers in a single pass; a
    // "%2" inside the category text is therefore left as typed.
    if (!line.category.isEmpty())
        run += QStringLiteral("<span style='color:%1; font-weight:bold; font-size:12px;'>[%2] </span>")
                   .arg(kCategoryGreen.name(), escaped(line.category));
    run += QStringLiteral("<span style='font-weight:bold; font-size:13px;'>%1</span>").arg(escaped(line.name));
    if (!line.name2.isEmpty())
        run += QStringLiteral(" <span style='color:%1; font-style:italic; font-size:12px;'>(%2)</span>")
                   .arg(kGrey.name(), escaped(line.name2));
    if (!line.mg.isEmpty())
        run += QStringLiteral(" <span style='font-size:12px;'>(%1)</span>").arg(escaped(line.mg));
    auto *names = new QLabel(QStringLiteral("<p dir='ltr' style='margin:0'>%1</p>").arg(run), wide);
    names->setObjectName(QStringLiteral("lineNames"));
    names->setTextFormat(Qt::RichText);
    names->setWordWrap(true);
    names->setFont(latinFont(13));
    names->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    column->addWidget(names);

    QString usage = line.instruction;
    // The dash stands only between two texts: an instruction or a timing alone appears without it,
    // and with neither there is no usage label.
    if (!line.instruction.isEmpty() && !line.timing.isEmpty())
        usage += QStringLiteral(" - ");
    usage += line.timing;
    if (!usage.isEmpty()) {
        // Isolation keeps right-to-left usage text from reordering what stands around it, while
        // the label itself stays aligned to the left.
        QLabel *usageLabel = sheet::label(i18n::isolateRightToLeft(usage), localFont(11), Qt::black, wide);
        usageLabel->setObjectName(QStringLiteral("lineUsage"));
        usageLabel->setWordWrap(true);
        usageLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        usageLabel->setContentsMargins(14, 0, 0, 0);
        column->addWidget(usageLabel);
    }
    row->addWidget(wide, 5, Qt::AlignTop);

    const QFont countFont = latinFont(13, QFont::Bold);
    auto cell = [&](const QString &text, int width, const char *name) {
        QLabel *l = sheet::label(text, countFont, Qt::black, item);
        l->setObjectName(QString::fromLatin1(name));
        l->setFixedWidth(width);
        l->setAlignment(Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignTop);
        l->setWordWrap(true);
        row->addWidget(l, 0, Qt::AlignTop);
    };
    cell(line.qty, 50, "lineQty");
    cell(line.dose, 80, "lineDose");

    auto *remove = new QToolButton(item);
    sheet::markEditingAid(remove);
    remove->setObjectName(QStringLiteral("deleteLineButton"));
    remove->setAccessibleName(QStringLiteral("Delete %1").arg(line.name));
    remove->setToolTip(QStringLiteral("حذف (Delete)"));
    remove->setIcon(icon(QStringLiteral("close"), kRed, 14));
    remove->setIconSize(QSize(14, 14));
    remove->setFixedSize(18, 18);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 0; }"
                                         "QToolButton:hover { background: #FDE2E4; border-radius: 9px; }"));
    // Lines are also built while a sheet is laid out for paper, after the capture state was set,
    // so the flag is checked here as well.
    remove->setVisible(!m_capturing);
    // The index is copied when the row is built, so after a line is added or removed the rows must
    // be built anew to point at the right lines. With the draft as context, the connection ends
    // when the draft does.
    connect(remove, &QToolButton::clicked, draft(), [draft = draft(), index] { draft->removeLine(index); });
    row->addWidget(remove, 0, Qt::AlignTop);
    return item;
}

} // namespace kavoru::ui
