#pragma once

#include "core/prescription_fields.h"

#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kavoru::ui {

class PrescriptionDraft;

namespace sheet {

// The property naming the field a widget of a sheet prints (an int of Field), set on every box
// bound to the draft. A widget that prints part of a field outside a bound box (the rest of a
// long note on a further sheet) carries it too: a field's drawn text is what all its widgets
// draw, in page order.
inline constexpr char kFieldProperty[] = "kvField";

// Keeps a box and a field of the draft in step both ways; several boxes may show one field.
void bindField(PrescriptionDraft *draft, QLineEdit *box, Field field);
void bindField(PrescriptionDraft *draft, QPlainTextEdit *box, Field field);

// Marks `widget` as printing (part of) `field`, and reads that mark back. `part` orders the
// widgets of one field: 0 for the box, 1, 2, ... for the pieces its text continues in.
void markField(QWidget *widget, Field field, int part = 0);
std::optional<Field> markedField(const QWidget *widget);
int markedPart(const QWidget *widget);

// Marks `widget` as an aid to editing (an add control, a delete button): it is never on paper.
void markEditingAid(QWidget *widget);
bool isEditingAid(const QWidget *widget);

} // namespace sheet
} // namespace kavoru::ui
