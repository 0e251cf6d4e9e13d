#include "prescription/paper/sheet_host.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "prescription/kit/sheet_kit.h"
#include "widgets/elided_label.h"
#include "widgets/soft_shadow.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavoru::ui {
namespace {

constexpr int kShadowPad = 30; // room for the blur around the sheet
// The page mark: 18 high, 4 above the sheet's bottom edge; the band a footer at the bottom
// edge leaves for it.
constexpr int kPageMarkHeight = 18;
constexpr int kPageMarkBand = 22;
constexpr int kShadowOffset = 5; // downwards

// The sheet's shadow: black at 10 %; the blur helper's radius is about twice the Gaussian's
// sigma, so a blur of 15 is a sigma of about 9.
const SoftShadow &sheetShadow()
{
    static const SoftShadow shadow(0, QColor(0, 0, 0, 26), 2 * 9.2, kShadowPad);
    return shadow;
}

// The ink of text continued from a box of the first sheet.
const QColor kContinuedInk(0x1F, 0x29, 0x37);

// The lines a box of several lines lays its text out on, and how many its page holds.
QRect noteArea(const QPlainTextEdit *note)
{
    const int margin = int(note->document()->documentMargin());
    const QRect viewport = note->viewport()->geometry();
    return viewport.adjusted(margin, margin, -margin, -margin);
}
QList<sheet::PaperLine> noteLines(const QPlainTextEdit *note)
{
    return sheet::breakLines(note->toPlainText(), note->font(), noteArea(note).width());
}
int noteHeld(const QPlainTextEdit *note)
{
    return qMax(0, noteArea(note).height() / QFontMetrics(note->font()).lineSpacing());
}

// A cut caption drawn as it prints: smaller, down to the one-line boxes' floor, then wrapped.
QFont captionFont(const QLabel *label)
{
    QFont f = label->font();
    int size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    const int floor = sheet::SheetField::floorPixelSize(size);
    while (size > floor && QFontMetrics(f).horizontalAdvance(label->text()) > label->width()) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}
int captionHeld(const QLabel *label, const QFont &font)
{
    return qMax(1, label->height() / QFontMetrics(font).lineSpacing());
}

} // namespace

// The page mark at a sheet's foot: "Page n of N", on a continuation sheet after the patient's
// name and the date, on a white ground so it reads on any letterhead colour.
class SheetHost::PageMark : public QWidget
{
public:
    PageMark(PrescriptionDraft *draft, QWidget *parent)
        : QWidget(parent)
        , m_draft(draft)
    {
        setObjectName(QStringLiteral("pageMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(draft, &PrescriptionDraft::fieldChanged, this, [this] { update(); });
    }
    void setPage(int page, int count)
    {
        m_page = page;
        m_count = count;
        update();
    }
    QString text() const
    {
        if (m_count < 2)
            return {};
        const QString page = i18n::tr("sheet_page_of").arg(m_page + 1).arg(m_count);
        if (m_page == 0)
            return page;
        QStringList parts;
        for (Field field : {Field::PatientName, Field::VisitDate}) {
            const QString value = m_draft->field(field).simplified();
            if (!value.isEmpty())
                parts << value;
        }
        parts << page;
        // Each part keeps its own direction; the parts follow the interface's order.
        for (QString &part : parts)
            part = QChar(0x2068) + part + QChar(0x2069);
        return parts.join(QStringLiteral("  ·  "));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QString shown = text();
        if (shown.isEmpty())
            return;
        const bool rightToLeft = i18n::isRightToLeft(i18n::currentLanguage());
        const QFont font = rightToLeft ? sheet::localFont(11) : sheet::latinFont(11);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        // The exact advance, rounded up: a width rounded to the nearest pixel can fall short of
        // the text by a fraction, and the text would lose its middle to an ellipsis.
        const QFontMetricsF metrics(font);
        const int width = qMin(this->width(), int(std::ceil(metrics.horizontalAdvance(shown))) + 18);
        const QRect box(this->width() - width, 0, width, height());
        QPainterPath ground;
        ground.addRoundedRect(QRectF(box), 4, 4);
        painter.fillPath(ground, QColor(255, 255, 255, 230));
        painter.setPen(QColor(0x37, 0x41, 0x51));
        painter.drawText(box.adjusted(8, 0, -8, 0),
                         int(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter) | Qt::TextSingleLine
                             | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight),
                         metrics.elidedText(shown, Qt::ElideMiddle, box.width() - 16 + 0.5));
    }

private:
    PrescriptionDraft *m_draft;
    int m_page = 0;
    int m_count = 1;
};

// One captured region: transparent, with the shadow where it falls into the strips.
class SheetHost::Region : public QWidget
{
public:
    Region(PrescriptionSheet *sheet, int stripAbove, int stripBelow, QWidget *parent)
        : QWidget(parent)
        , sheet(sheet)
    {
        setObjectName(QStringLiteral("capturedRegion"));
        sheet->setParent(this);
        fit(stripAbove, stripBelow);
    }
    // Takes the sheet's size, with the strips above and below it.
    void fit(int stripAbove, int stripBelow)
    {
        setFixedSize(sheet->width(), stripAbove + sheet->height() + stripBelow);
        sheet->move(0, stripAbove);
    }
    PrescriptionSheet *sheet;
    bool shadow = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!shadow)
            return;
        QPainter painter(this);
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(sheet->geometry())));
        paintShadow(painter, sheet->geometry());
    }
};

SheetHost::SheetHost(PrescriptionDraft *draft, SheetFactory factory, int stripAbove, int stripBelow, QWidget *parent,
                     Use use)
    : QWidget(parent)
    , m_draft(draft)
    , m_factory(std::move(factory))
    , m_stripAbove(stripAbove)
    , m_stripBelow(stripBelow)
    , m_shadowVisible(use == Use::Screen)
    , m_forPaper(use == Use::Paper)
{
    setObjectName(QStringLiteral("sheetHost"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addRegion();
    place();
    // Lines shared out before the sheets are laid out would each take a sheet of their own.
    if (use == Use::Screen)
        layoutLines();
    connect(draft, &PrescriptionDraft::linesChanged, this, &SheetHost::layoutLines);
    connect(draft, &PrescriptionDraft::headerChanged, this, &SheetHost::layoutLines);
}

PrescriptionSheet *SheetHost::sheet(int page) const
{
    return page >= 0 && page < m_regions.size() ? m_regions[page]->sheet : nullptr;
}

QWidget *SheetHost::capturedRegion(int page) const
{
    return page >= 0 && page < m_regions.size() ? m_regions[page] : nullptr;
}

void SheetHost::setSheetSize(const QSize &size)
{
    for (Region *region : std::as_const(m_regions)) {
        region->sheet->setFixedSize(size);
        region->fit(m_stripAbove, m_stripBelow);
    }
    place();
    layoutLines();
}

void SheetHost::setSideMargin(int margin)
{
    m_sideMargin = margin;
    place();
}

SheetHost::Region *SheetHost::addRegion()
{
    PrescriptionSheet *sheet = m_factory(int(m_regions.size()));
    connect(sheet, &PrescriptionSheet::addMedicineRequested, this, &SheetHost::addMedicineRequested);
    applyPageMarkBand(sheet);
    if (m_forPaper)
        dropEditingAids(sheet);
    auto *region = new Region(sheet, m_stripAbove, m_stripBelow, this);
    region->shadow = m_shadowVisible;
    m_regions << region;
    region->show();
    return region;
}

void SheetHost::removeLastRegion()
{
    Region *region = m_regions.takeLast();
    region->hide();
    region->deleteLater();
}

void SheetHost::applyPageMarkBand(PrescriptionSheet *sheet)
{
    QLayout *layout = sheet->layout();
    if (!layout || !sheet->needsPageMarkBand())
        return;
    const char *const key = "baseBottomMargin";
    QMargins margins = layout->contentsMargins();
    if (!sheet->property(key).isValid())
        sheet->setProperty(key, margins.bottom());
    const int base = sheet->property(key).toInt();
    margins.setBottom(m_pageMarkBands ? qMax(base, kPageMarkBand) : base);
    layout->setContentsMargins(margins);
}

void SheetHost::setForPaper(bool forPaper)
{
    m_forPaper = forPaper;
    setShadowVisible(!forPaper);
    if (forPaper)
        for (Region *region : std::as_const(m_regions))
            dropEditingAids(region->sheet);
}

void SheetHost::dropEditingAids(PrescriptionSheet *sheet)
{
    if (sheet::RxArea *rx = sheet->rxArea(); rx && !rx->isForPaper())
        rx->setForPaper(true);
    for (QWidget *w : sheet->findChildren<QWidget *>()) {
        if (sheet::isEditingAid(w))
            w->hide();
        if (auto *box = qobject_cast<QLineEdit *>(w))
            box->setPlaceholderText(QString());
        else if (auto *note = qobject_cast<QPlainTextEdit *>(w))
            note->setPlaceholderText(QString());
    }
}

void SheetHost::setPageMarkBands(bool shown)
{
    m_pageMarkBands = shown;
    for (Region *region : std::as_const(m_regions))
        applyPageMarkBand(region->sheet);
}

void SheetHost::layoutLines()
{
    shareLinesOut(false);
}

void SheetHost::shareLinesOut(bool reuseLines)
{
    const int countBefore = sheetCount();
    const int expected = std::exchange(m_expectedSheets, 0);
    // A page mark never covers the footer: with several sheets, a footer at the bottom edge
    // moves up by the mark's band, which leaves less room for the lines. Taking the band away
    // or giving it changes the count at most once: with the band the lines need at least as
    // many sheets, without it at most as many.
    setPageMarkBands(qMax(countBefore, expected) > 1);
    distributeLines(reuseLines);
    if (m_pageMarkBands != (sheetCount() > 1)) {
        setPageMarkBands(sheetCount() > 1);
        distributeLines(true);
    }
    placePageMarks();
    // The lines are made anew: their aids go too.
    if (m_forPaper)
        for (Region *region : std::as_const(m_regions))
            dropEditingAids(region->sheet);
    if (sheetCount() != countBefore) {
        place();
        emit sheetCountChanged(sheetCount());
    }
}

void SheetHost::distributeLines(bool reuseLines)
{
    const QList<MedicineLine> &lines = m_draft->lines();
    // The lines built for the sheets, by line: put on a sheet again where they still show their
    // line at its width; a line that did not fit on one sheet waits here for the next.
    QHash<int, std::pair<QWidget *, BuiltLine>> built;
    for (Region *region : std::as_const(m_regions)) {
        sheet::RxArea *rx = region->sheet->rxArea();
        if (!rx)
            continue;
        if (!reuseLines) {
            rx->clearLines();
            continue;
        }
        for (QWidget *w : rx->takeLines()) {
            const auto known = m_builtLines.constFind(w);
            if (known != m_builtLines.cend())
                built.insert(known->index, {w, *known});
            else
                w->deleteLater(); // text continued from a box: made anew
        }
    }
    m_builtLines.clear();
    int next = 0;
    int overflowIndex = 0;
    int overflowOffset = -1; // -1: its heading is still to come
    int page = 0;
    for (;; ++page) {
        if (page >= m_regions.size())
            addRegion();
        PrescriptionSheet *current = m_regions[page]->sheet;
        sheet::RxArea *rx = current->rxArea();
        if (!rx)
            break;
        rx->addControl()->hide();
        if (QLayout *layout = current->layout())
            layout->activate();
        // On paper the lines are put in while their list is hidden, and shown with it afterwards
        // in one go (several times quicker than one by one).
        QWidget *linesBox = rx->linesBox();
        const bool hideLines = m_forPaper && !linesBox->isHidden();
        if (hideLines)
            linesBox->hide();
        const auto showLines = qScopeGuard([linesBox, hideLines] {
            if (hideLines)
                linesBox->show();
        });
        const int capacity = rx->linesCapacity();
        const int width = rx->linesWidth();
        int used = 0;
        int taken = 0;
        // A sheet takes at least one line, however tall, so the lines always end.
        auto fits = [&](int height) { return taken == 0 || used + height <= capacity; };
        auto put = [&](QWidget *line, int height) {
            rx->appendLine(line);
            used += height;
            ++taken;
        };
        bool full = false;
        while (next < lines.size()) {
            BuiltLine measured{next, 0, width};
            QWidget *line = nullptr;
            if (const auto ready = built.constFind(next); ready != built.cend() && ready->second.width == width) {
                line = ready->first;
                measured = ready->second;
                built.remove(next);
            } else {
                line = current->buildLine(next, lines[next]);
                measured.height = sheet::naturalHeight(line, width);
            }
            if (!fits(measured.height)) {
                built.insert(next, {line, measured});
                full = true;
                break;
            }
            put(line, measured.height);
            m_builtLines.insert(line, measured);
            ++next;
        }
        // Then what the first sheet's boxes could not hold, line by line.
        while (!full && overflowIndex < m_overflow.size()) {
            const Overflow &overflow = m_overflow[overflowIndex];
            const int lineHeight = QFontMetrics(overflow.font).lineSpacing();
            if (overflowOffset < 0) {
                if (!overflow.caption.isEmpty()) {
                    QFont bold = overflow.font;
                    bold.setBold(true);
                    QString name = overflow.caption.simplified();
                    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0x061B)))
                        name.chop(1);
                    const QString caption = i18n::tr("sheet_continued").arg(name.trimmed());
                    auto *heading = new sheet::PaperText(
                        {sheet::PaperLine{caption, 0, int(caption.size()), caption.isRightToLeft()}}, bold,
                        kContinuedInk, Qt::AlignLeft | Qt::AlignBottom, nullptr);
                    heading->setObjectName(QStringLiteral("continuedHeading"));
                    const int height = QFontMetrics(bold).lineSpacing() + 6;
                    heading->setFixedHeight(height);
                    // Never a heading alone at a sheet's foot.
                    if (taken > 0 && used + height + lineHeight > capacity) {
                        delete heading;
                        full = true;
                        break;
                    }
                    put(heading, height);
                }
                overflowOffset = 0;
            }
            const int base = overflowOffset;
            const QList<sheet::PaperLine> parts = sheet::breakLines(overflow.text.mid(base), overflow.font, width);
            for (const sheet::PaperLine &part : parts) {
                if (!fits(lineHeight)) {
                    full = true;
                    break;
                }
                auto *text =
                    new sheet::PaperText({part}, overflow.font, kContinuedInk, Qt::AlignLeft | Qt::AlignTop, nullptr);
                text->setObjectName(QStringLiteral("continuedText"));
                if (overflow.field)
                    sheet::markField(text, *overflow.field, 1 + overflowOffset);
                text->setFixedHeight(lineHeight);
                put(text, lineHeight);
                overflowOffset = base + part.start + part.length;
            }
            if (!full) {
                ++overflowIndex;
                overflowOffset = -1;
            }
        }
        if (next >= lines.size() && overflowIndex >= m_overflow.size())
            break;
    }
    for (const auto &[line, measured] : std::as_const(built)) {
        line->hide();
        line->deleteLater();
    }
    while (m_regions.size() > page + 1)
        removeLastRegion();
    if (sheet::RxArea *rx = m_regions.last()->sheet->rxArea(); rx && !m_forPaper)
        rx->addControl()->show();
}

void SheetHost::placePageMarks()
{
    const int count = sheetCount();
    for (int i = 0; i < count; ++i) {
        PrescriptionSheet *current = m_regions[i]->sheet;
        auto *mark = static_cast<PageMark *>(
            current->findChild<QWidget *>(QStringLiteral("pageMark"), Qt::FindDirectChildrenOnly));
        if (!mark)
            mark = new PageMark(m_draft, current);
        mark->setPage(i, count);
        mark->setGeometry(24, current->height() - kPageMarkBand, current->width() - 48, kPageMarkHeight);
        mark->setVisible(count > 1);
        mark->raise();
    }
}

QString SheetHost::pageMarkText(int page) const
{
    const PrescriptionSheet *current = sheet(page);
    const auto *mark = static_cast<const PageMark *>(
        current ? current->findChild<QWidget *>(QStringLiteral("pageMark"), Qt::FindDirectChildrenOnly) : nullptr);
    return mark && mark->isVisibleTo(current) ? mark->text() : QString();
}

SheetHost::PaperView::PaperView(const SheetHost *host)
    : m_host(const_cast<SheetHost *>(host))
{
    m_host->beginPaper();
}

SheetHost::PaperView::~PaperView()
{
    m_host->endPaper();
}

void SheetHost::beginPaper()
{
    if (m_paperDepth++ > 0)
        return;
    // What a box holds depends on its width: the layouts settle before the boxes are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_overflow.clear();
    // The first sheet's boxes tell what continues; the continuation sheets repeat values
    // the first already printed whole.
    coverForPaper(m_regions.first()->sheet, true);
    if (!m_overflow.isEmpty())
        shareLinesOut(true);
    for (int i = 1; i < m_regions.size(); ++i)
        coverForPaper(m_regions[i]->sheet, false);
}

void SheetHost::coverForPaper(PrescriptionSheet *current, bool collectOverflow)
{
    if (QLayout *layout = current->layout())
        layout->activate();
    sheet::RxArea *rx = current->rxArea();
    QList<QWidget *> found;
    for (QWidget *w : current->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(current) || (rx && rx->linesBox()->isAncestorOf(w)))
            continue;
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<sheet::SheetField *>(w) || qobject_cast<ElidedLabel *>(w))
            found << w;
    }
    // In reading order: top to bottom, then along the line.
    auto at = [current](QWidget *w) { return w->mapTo(current, QPoint(0, 0)); };
    std::stable_sort(found.begin(), found.end(), [&](QWidget *a, QWidget *b) {
        const QPoint pa = at(a), pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    for (QWidget *w : std::as_const(found)) {
        if (auto *note = qobject_cast<QPlainTextEdit *>(w)) {
            const QList<sheet::PaperLine> lines = noteLines(note);
            const int held = noteHeld(note);
            m_scrolled << Scrolled{note, note->verticalScrollBar()->value()};
            note->verticalScrollBar()->setValue(0);
            if (lines.isEmpty())
                continue; // the box's own hint, as on screen
            auto *text = new sheet::PaperText(lines.mid(0, held), note->font(), note->palette().color(QPalette::Text),
                                              Qt::AlignLeft | Qt::AlignTop, note);
            text->setGeometry(noteArea(note));
            if (const std::optional<Field> field = sheet::markedField(note))
                sheet::markField(text, *field);
            text->show();
            m_paperWidgets << text;
            m_covered << Covered{note->viewport(), {}, true};
            note->viewport()->hide();
            if (collectOverflow && lines.size() > held)
                m_overflow << Overflow{note->accessibleName(), note->toPlainText().mid(lines[held].start).trimmed(),
                                       note->font(), sheet::markedField(note)};
        } else if (auto *field = qobject_cast<sheet::SheetField *>(w)) {
            // The rest continues across the Rx area's whole width: at the box's own size, not
            // shrunk as the box shrinks its value to fit its one line.
            const QString rest = field->overflowText();
            if (collectOverflow && !rest.isEmpty())
                m_overflow << Overflow{field->accessibleName(), rest, field->font(), sheet::markedField(field)};
        } else if (auto *label = qobject_cast<ElidedLabel *>(w)) {
            if (label->shownText() == label->text())
                continue;
            const QFont font = captionFont(label);
            const QList<sheet::PaperLine> lines = sheet::breakLines(label->text(), font, label->width());
            const int held = captionHeld(label, font);
            auto *text = new sheet::PaperText(lines.mid(0, held), font, label->palette().color(label->foregroundRole()),
                                              label->alignment(), label->parentWidget());
            text->setGeometry(label->geometry());
            if (const std::optional<Field> field = sheet::markedField(label))
                sheet::markField(text, *field);
            text->show();
            m_paperWidgets << text;
            const QSizePolicy policy = label->sizePolicy();
            QSizePolicy kept = policy;
            kept.setRetainSizeWhenHidden(true);
            label->setSizePolicy(kept);
            m_covered << Covered{label, policy, false};
            label->hide();
            // Only a value continues elsewhere; a caption keeps to its place.
            if (collectOverflow && lines.size() > held && sheet::markedField(label))
                m_overflow << Overflow{label->accessibleName(), label->text().mid(lines[held].start).trimmed(), font,
                                       sheet::markedField(label)};
        }
    }
}

void SheetHost::endPaper()
{
    if (--m_paperDepth > 0)
        return;
    for (const QPointer<QWidget> &w : std::as_const(m_paperWidgets))
        delete w.data();
    m_paperWidgets.clear();
    for (const Covered &covered : std::as_const(m_covered)) {
        if (!covered.widget)
            continue;
        covered.widget->show();
        if (!covered.keepsPolicy)
            covered.widget->setSizePolicy(covered.policy);
    }
    m_covered.clear();
    for (const Scrolled &scrolled : std::as_const(m_scrolled))
        if (auto *note = qobject_cast<QPlainTextEdit *>(scrolled.box.data()))
            note->verticalScrollBar()->setValue(scrolled.value);
    m_scrolled.clear();
    if (!m_overflow.isEmpty()) {
        m_overflow.clear();
        shareLinesOut(true);
    }
}

void SheetHost::place()
{
    if (m_regions.isEmpty())
        return;
    const QSize regionSize = m_regions.first()->size();
    const int count = int(m_regions.size());
    const int height = count * regionSize.height() + (count - 1) * kPageGap;
    // Room for the shadow below a sheet without a strip.
    const int extraBelow = qMax(0, kShadowPad - m_stripBelow);
    setMinimumSize(regionSize.width() + 2 * m_sideMargin, height + extraBelow);
    const int x = qMax(m_sideMargin, (width() - regionSize.width()) / 2);
    for (int i = 0; i < count; ++i)
        m_regions[i]->move(x, i * (regionSize.height() + kPageGap));
    updateGeometry();
    update();
}

void SheetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SheetHost::paintShadow(QPainter &painter, const QRect &sheetRect)
{
    sheetShadow().paint(painter, sheetRect.translated(0, kShadowOffset));
}

void SheetHost::setShadowVisible(bool visible)
{
    if (m_shadowVisible == visible)
        return;
    m_shadowVisible = visible;
    for (Region *region : std::as_const(m_regions)) {
        region->shadow = visible;
        region->update();
    }
    update();
}

void SheetHost::paintEvent(QPaintEvent *)
{
    if (!m_shadowVisible)
        return;
    // The shadows outside the captured regions; each region paints its own part.
    QPainter painter(this);
    QRegion outside(rect());
    for (const Region *region : m_regions)
        outside = outside.subtracted(QRegion(region->geometry()));
    painter.setClipRegion(outside);
    for (const Region *region : m_regions)
        paintShadow(painter, region->sheet->geometry().translated(region->pos()));
}

paper::Recording SheetHost::record(qreal devicePixelRatio, const QColor &background, qreal pageHeight) const
{
    sheet::CaptureScope printing;
    PaperView paper(this);
    // Drawn as laid out: the layouts the paper view asked for are done first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    paper::Recorder recorder(devicePixelRatio);
    for (const Region *region : m_regions) {
        QSizeF size(region->size());
        if (pageHeight > 0)
            size.setHeight(pageHeight);
        QPainter painter(recorder.beginPage(size, background));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setLayoutDirection(Qt::LeftToRight);
        const_cast<Region *>(region)->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
    }
    return recorder.finish();
}

} // namespace kavoru::ui
