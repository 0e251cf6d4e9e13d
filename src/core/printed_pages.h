#pragma once

#include "core/paper_recording.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace kavoru {

// The PDF of a prescription's pages: a finished document of text, or (the "PDF as a picture"
// setting) the pages as pictures, made into a PDF of lossless pictures when it is written.
// Copies are cheap and may go to another thread.
struct PdfPages {
    QByteArray document;
    QList<QImage> pictures;
    bool isEmpty() const { return document.isEmpty() && pictures.isEmpty(); }
};

// A prescription's pages as they print: the painting of the pages, drawn again for a printer
// on the thread that made it (the UI thread), and their PDF.
struct PrintedPages {
    paper::Recording paper;
    PdfPages pdf;
    bool isEmpty() const { return paper.isEmpty() || pdf.isEmpty(); }
    int count() const { return paper.pageCount(); }
};

// The printed pages of `paper`, with their PDF: pages of text named `title`, or pictures at 3
// device pixels per logical pixel when the preferences ask for a PDF as a picture. Call it on
// the thread that made the recording. Throws PdfError.
PrintedPages printedPages(const paper::Recording &paper, const QString &title);

} // namespace kavoru
