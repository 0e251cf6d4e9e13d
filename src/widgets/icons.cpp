/*
 * Renders SVG symbols from the resources, tints them and keeps the results in a cache for the life
 * of the process. The cache has no lock and holds pixmaps, so calls belong on the GUI thread.
 */
#include "widgets/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace kavoru::ui {

QPixmap iconPixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    static QHash<QString, QPixmap> cache;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(devicePixelRatio);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // SourceIn keeps the drawn shape's alpha and replaces its colour, so the symbol's own
        // colours are lost.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    } else {
        // The transparent image is cached too, so an unknown name warns once per key.
        qWarning("Unknown icon: %s", qPrintable(name));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // A size of 24 at ratio 2 has 48 pixels but is still laid out as 24.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(iconPixmap(name, color, size, 1.0));
    result.addPixmap(iconPixmap(name, color, size, 2.0));
    return result;
}

} // namespace kavoru::ui
