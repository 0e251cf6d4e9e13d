#include "core/printed_pages.h"

#include "core/preferences.h"
#include "core/text_pdf.h"

namespace kavoru {

PrintedPages printedPages(const paper::Recording &paper, const QString &title)
{
    PrintedPages pages;
    pages.paper = paper;
    if (prefs::pdfAsPicture()) {
        for (int page = 0; page < paper.pageCount(); ++page)
            pages.pdf.pictures << paper.picture(page, 3.0);
    } else {
        pages.pdf.document = pdf::textPages(paper, title);
    }
    return pages;
}

} // namespace kavoru
