#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace kavoru::ui {

// A label's style sheet: colour, point size and weight, no background or border.
QString textStyle(const QColor &color, int points, bool bold);

// A label showing the translation of `key` in `style`, following the interface language.
QLabel *translatedLabel(const char *key, const QString &style, QWidget *parent);

// A field under its label (bold navy, wrapping); the label names the field for screen readers
// and follows the interface language.
QWidget *labelledField(const char *labelKey, QWidget *input, QWidget *parent);

} // namespace kavoru::ui
