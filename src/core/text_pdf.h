#pragma once

#include "core/paper_recording.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace kavoru::pdf {

// A PDF of the recording's pages, one A4 page each (595.2756 x 841.8898 pt, the page scaled to
// fit without distortion and centred, as writeImagePage places a picture), drawn by Qt's PDF
// engine as vector pages: text as text in its embedded fonts, every glyph mapped to the
// characters it shows (Pashto and Dari letters without a presentation form included), so the
// text can be searched, copied and read aloud. `title` names the document. The same recording
// gives the same bytes, in any process. Call it on the thread that made the recording. Throws
// PdfError.
QByteArray textPages(const paper::Recording &recording, const QString &title);

// Draws page `page` of `recording` on `painter` into `area` (in the painter's coordinates):
// scaled to fit the area without distortion and centred.
void drawFitted(const paper::Recording &recording, int page, QPainter &painter, const QRectF &area,
                const paper::DrawOptions &options = {});

} // namespace kavoru::pdf
