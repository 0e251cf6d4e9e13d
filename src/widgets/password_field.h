#pragma once

class QLineEdit;

namespace kavoru::ui {

// Makes `field` a password box: its text masked with bullets (U+2022) and a reveal control at
// its end that shows the text only while it is held down. The control's object name is the
// field's followed by "Reveal"; set the field's object name first.
void addPasswordReveal(QLineEdit *field);

} // namespace kavoru::ui
