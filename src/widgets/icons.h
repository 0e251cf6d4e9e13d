#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kavoru::ui {

// A symbol from the bundled set (assets/icons/<name>.svg), tinted with `color`. Symbols are
// rendered once per name, colour and size and then reused.
QIcon icon(const QString &name, const QColor &color, int size = 24);
QPixmap iconPixmap(const QString &name, const QColor &color, int size = 24, qreal devicePixelRatio = 1.0);

} // namespace kavoru::ui
