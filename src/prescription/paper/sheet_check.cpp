#include "prescription/paper/sheet_check.h"

#include "core/translations.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/kit/sheet_kit.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace kavoru::ui::sheetcheck {
namespace {

// Room for rounding between a box and what holds it.
constexpr int kTolerance = 2;

// `widget`'s rectangle in `sheet`'s coordinates.
QRect onSheet(const QWidget *widget, const QWidget *sheet)
{
    return QRect(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
}

// The part of `widget` (in `sheet`'s coordinates) that its parents, up to and including the
// sheet, leave visible: a child is drawn only inside its parent.
QRect visiblePart(const QWidget *widget, const QWidget *sheet)
{
    QRect visible = onSheet(widget, sheet);
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        visible &= onSheet(w, sheet);
        if (w == sheet)
            break;
    }
    return visible;
}

bool wholeOnSheet(const QWidget *widget, const QWidget *sheet)
{
    if (!widget->isVisibleTo(sheet))
        return false;
    const QRect visible = visiblePart(widget, sheet).adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
    return visible.contains(onSheet(widget, sheet));
}

// The lines of a several-line box that are drawn whole inside its visible part.
QString drawnText(const QPlainTextEdit *box, const QWidget *sheet)
{
    const QWidget *viewport = box->viewport();
    if (!box->isVisibleTo(sheet) || !viewport->isVisibleTo(sheet))
        return {};
    const QRect visible = visiblePart(viewport, sheet).adjusted(-1, -1, 1, 1);
    // Cut at a side (an element past the sheet's edge): its lines are cut too.
    if (visible.width() + kTolerance < viewport->width())
        return {};
    QString drawn;
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        box->cursorRect(cursor); // lays the block out
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            cursor.setPosition(block.position() + line.textStart());
            const QRect r = box->cursorRect(cursor);
            const QRect shown(viewport->mapTo(sheet, r.topLeft()), r.size());
            if (shown.top() >= visible.top() && shown.bottom() <= visible.bottom())
                drawn += block.text().mid(line.textStart(), line.textLength());
        }
        drawn += QLatin1Char('\n');
    }
    return drawn;
}

// The text `widget` draws whole inside the sheet: nothing when it is hidden or cut by the
// sheet or a parent, a one-line value as drawn (with its ellipsis when it is cut).
QString drawnText(const QWidget *widget, const QWidget *sheet)
{
    if (const auto *box = qobject_cast<const QPlainTextEdit *>(widget))
        return drawnText(box, sheet);
    if (!wholeOnSheet(widget, sheet))
        return {};
    if (const auto *field = qobject_cast<const sheet::SheetField *>(widget))
        return field->shownText();
    if (const auto *text = qobject_cast<const sheet::PaperText *>(widget))
        return text->text();
    if (const auto *box = qobject_cast<const QLineEdit *>(widget)) {
        const int room = box->contentsRect().marginsRemoved(box->textMargins()).width();
        return box->fontMetrics().horizontalAdvance(box->text()) <= room ? box->text() : QString();
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    return {};
}

QString compact(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

QStringList unprinted(const SheetHost &host, const PrescriptionDraft &draft, const QList<Field> &held)
{
    // Geometry as it will be drawn: layouts that wait for the event loop are done first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // What each field's widgets draw: the box first, then the pieces its text continues in,
    // each in page order.
    struct Piece {
        int part;
        int page;
        QPoint at;
        QString text;
    };
    QHash<Field, QList<Piece>> pieces;
    QSet<Field> shown; // fields some sheet has a visible box for
    int linesOnSheets = 0;
    bool lineCut = false;
    for (int page = 0; page < host.sheetCount(); ++page) {
        const PrescriptionSheet *sheet = host.sheet(page);
        const QList<QWidget *> widgets = sheet->findChildren<QWidget *>();
        for (const QWidget *widget : widgets) {
            const std::optional<Field> field = sheet::markedField(widget);
            if (!field || !widget->isVisibleTo(sheet))
                continue;
            shown.insert(*field);
            pieces[*field] << Piece{sheet::markedPart(widget), page, widget->mapTo(sheet, QPoint(0, 0)),
                                    drawnText(widget, sheet)};
        }
        if (const sheet::RxArea *rx = sheet->rxArea()) {
            for (const QWidget *line : rx->lines()) {
                ++linesOnSheets;
                if (!wholeOnSheet(line, sheet))
                    lineCut = true;
            }
        }
    }

    QStringList missing;
    for (Field field : held) {
        const QString value = compact(draft.field(field));
        if (value.isEmpty() || !shown.contains(field))
            continue;
        QList<Piece> &parts = pieces[field];
        std::stable_sort(parts.begin(), parts.end(), [](const Piece &a, const Piece &b) {
            if (a.page != b.page)
                return a.page < b.page;
            if (a.part != b.part)
                return a.part < b.part;
            return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
        });
        // Read as printed: the first sheet's boxes, then what they could not hold where it
        // continues (the boxes a continuation sheet repeats are not part of that reading);
        // or, with nothing continued, every box in page order.
        QString whole, continued;
        for (const Piece &piece : std::as_const(parts)) {
            whole += piece.text;
            if (piece.part == 0 && piece.page == 0)
                continued += piece.text;
        }
        std::stable_sort(parts.begin(), parts.end(), [](const Piece &a, const Piece &b) { return a.part < b.part; });
        for (const Piece &piece : std::as_const(parts))
            if (piece.part > 0)
                continued += piece.text;
        if (!compact(whole).contains(value) && !compact(continued).contains(value))
            missing << fieldName(field);
    }
    if (lineCut || linesOnSheets < draft.lines().size())
        missing << QString::fromLatin1(kMedicineLines);
    return missing;
}

QString caption(const QString &column)
{
    static const QHash<QString, const char *> keys = {
        {QStringLiteral("patient_name"), KV_TR_KEY("sheet_field_patient_name")},
        {QStringLiteral("age"), KV_TR_KEY("sheet_field_age")},
        {QStringLiteral("weight"), KV_TR_KEY("sheet_field_weight")},
        {QStringLiteral("visit_date"), KV_TR_KEY("sheet_field_visit_date")},
        {QStringLiteral("diagnosis"), KV_TR_KEY("sheet_field_diagnosis")},
        {QStringLiteral("complaint"), KV_TR_KEY("sheet_field_complaint")},
        {QStringLiteral("parhez"), KV_TR_KEY("sheet_field_parhez")},
        {QStringLiteral("bp"), KV_TR_KEY("sheet_field_bp")},
        {QStringLiteral("br"), KV_TR_KEY("sheet_field_br")},
        {QStringLiteral("temperature"), KV_TR_KEY("sheet_field_temperature")},
        {QStringLiteral("rr"), KV_TR_KEY("sheet_field_rr")},
        {QStringLiteral("spo2"), KV_TR_KEY("sheet_field_spo2")},
        {QString::fromLatin1(kMedicineLines), KV_TR_KEY("sheet_field_medicine_lines")},
    };
    const char *key = keys.value(column);
    return key ? i18n::tr(key) : column;
}

QString refusal(const QStringList &unprinted)
{
    QStringList names;
    for (const QString &column : unprinted)
        names << i18n::isolate(caption(column));
    const QString comma = i18n::isRightToLeft(i18n::currentLanguage()) ? QStringLiteral("، ") : QStringLiteral(", ");
    return i18n::tr("save_does_not_fit").arg(names.join(comma));
}

} // namespace kavoru::ui::sheetcheck
