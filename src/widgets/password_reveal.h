#pragma once

#include <QString>

class QLineEdit;
class QToolButton;

namespace kavoru::ui {

// Masks `field` (with bullets, from the style sheet) and puts a symbol at its end that shows
// the text only while it is held down. The symbol's button is named `buttonName` and is called
// "show_password" for the pointer and for screen readers. Returns that button.
QToolButton *addPasswordReveal(QLineEdit *field, const QString &buttonName);

} // namespace kavoru::ui
