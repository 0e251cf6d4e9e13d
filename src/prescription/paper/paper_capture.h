#pragma once

#include "core/prescription_fields.h"
#include "prescription/paper/sheet_check.h"

#include <QColor>
#include <QList>

namespace kavoru::ui {

class PrescriptionDraft;
class SheetHost;

// How a design's pages are taken: device pixels per logical pixel, the ground under what the
// sheet does not paint, and (when not 0) each page's height in device pixels.
struct PaperLook {
    qreal devicePixelRatio = 3.0;
    QColor background = Qt::transparent;
    int pixelHeight = 0;
};

// The pages of `paper` (sheets laid out for paper, off screen) as they print: the boxes stand
// as printed, what a box cannot hold continues on the sheets after the medicine lines, and the
// check judges exactly those pages. `held` are the design's stored fields.
CapturedSheets capturePaper(const SheetHost &paper, const PrescriptionDraft &draft, const QList<Field> &held,
                            const PaperLook &look = {});

} // namespace kavoru::ui
