/*
 * Ties the boxes of a sheet to fields of the draft and records on widgets, as dynamic properties,
 * what they print. Text typed in a box goes to the draft, whose fieldChanged() brings the other
 * boxes of that field into line. The echo dies out because the draft ignores an equal value.
 */
#include "prescription/kit/field_binding.h"

#include "prescription/draft/prescription_draft.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

namespace kavoru::ui::sheet {

void bindField(PrescriptionDraft *draft, QLineEdit *box, Field field)
{
    // Filled before the connections exist, so binding a box writes nothing back to the draft.
    box->setText(draft->field(field));
    markField(box, field);
    QObject::connect(box, &QLineEdit::textChanged, draft,
                     [draft, field](const QString &text) { draft->setField(field, text); });
    QObject::connect(draft, &PrescriptionDraft::fieldChanged, box, [box, field](Field changed, const QString &value) {
        // The box being typed in already holds the value and is skipped, as setting it again would
        // move the cursor.
        if (changed == field && box->text() != value) {
            box->setText(value);
            box->setCursorPosition(0);
        }
    });
}

void bindField(PrescriptionDraft *draft, QPlainTextEdit *box, Field field)
{
    box->setPlainText(draft->field(field));
    markField(box, field);
    QObject::connect(box, &QPlainTextEdit::textChanged, draft,
                     [draft, box, field] { draft->setField(field, box->toPlainText()); });
    QObject::connect(draft, &PrescriptionDraft::fieldChanged, box, [box, field](Field changed, const QString &value) {
        if (changed == field && box->toPlainText() != value)
            box->setPlainText(value);
    });
}

void markField(QWidget *widget, Field field, int part)
{
    widget->setProperty(kFieldProperty, static_cast<int>(field));
    widget->setProperty("kvFieldPart", part);
}

std::optional<Field> markedField(const QWidget *widget)
{
    const QVariant mark = widget->property(kFieldProperty);
    // Without this check an unmarked widget would read as the field numbered 0.
    if (!mark.isValid())
        return std::nullopt;
    return static_cast<Field>(mark.toInt());
}

int markedPart(const QWidget *widget)
{
    return widget->property("kvFieldPart").toInt();
}

void markEditingAid(QWidget *widget)
{
    widget->setProperty("kvEditingAid", true);
}

bool isEditingAid(const QWidget *widget)
{
    return widget->property("kvEditingAid").toBool();
}

} // namespace kavoru::ui::sheet
