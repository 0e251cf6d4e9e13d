#pragma once

// The contrast of a sheet's text against what the sheet draws behind it, read from the sheet
// as rendered for the PDF.

#include "prescription/kit/sheet_kit.h"

#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace kavoru::test {

// The relative luminance of an sRGB colour, and the contrast ratio of two colours (1 to 21).
inline double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct PrintedContrast {
    double textShare = 0; // of the text's box drawn in the text colour
    double least = 21;    // the least contrast against a colour behind the text
    QColor worst;         // that colour
};

// Renders `sheet` as captured (three device pixels a pixel) and reads the box where `label`
// draws its text: the colours that cover at least 3 % of it, apart from the label's own text
// colour, are what stands behind the text (the glyphs' soft edges are many colours, each
// covering little).
inline PrintedContrast printedContrast(QWidget *sheet, const QLabel *label)
{
    constexpr int kRatio = 3;
    QImage image(sheet->size() * kRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(kRatio);
    image.fill(Qt::white);
    {
        ui::sheet::CaptureScope printing;
        QPainter painter(&image);
        sheet->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QColor text = label->palette().color(QPalette::WindowText);
    const QSize drawn(qMin(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())),
                      qMin(label->contentsRect().height(), label->fontMetrics().height()));
    QRect box = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), drawn, label->contentsRect());
    box = QRect(label->mapTo(sheet, box.topLeft()) * kRatio, box.size() * kRatio);
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[image.pixel(x, y)];
    const double total = double(box.width()) * box.height();
    PrintedContrast result;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QColor c = QColor::fromRgb(it.key());
        const double share = it.value() / total;
        if (c.rgb() == text.rgb()) {
            result.textShare = share;
            continue;
        }
        if (share < 0.03)
            continue;
        const double ratio = contrastRatio(c, text);
        if (ratio < result.least) {
            result.least = ratio;
            result.worst = c;
        }
    }
    return result;
}

} // namespace kavoru::test
