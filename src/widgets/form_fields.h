#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kavoru::ui {

// A label of the style class `styleClass` showing the translation of `key`, following the
// interface language.
QLabel *translatedLabel(const char *key, const char *styleClass, QWidget *parent);

// A field under its label (bold navy, wrapping); the label names the field for screen readers
// and follows the interface language.
QWidget *labelledField(const char *labelKey, QWidget *input, QWidget *parent);

} // namespace kavoru::ui
