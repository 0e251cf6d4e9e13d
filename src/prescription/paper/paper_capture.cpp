#include "prescription/paper/paper_capture.h"

#include "core/failure.h"
#include "core/pdf_writer.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/sheet_inputs.h"
#include "prescription/paper/sheet_host.h"

namespace kavoru::ui {
namespace {

// The document's title: the patient's name and the visit date, as written.
QString paperTitle(const PrescriptionDraft &draft)
{
    QStringList parts;
    for (Field field : {Field::PatientName, Field::VisitDate}) {
        const QString value = draft.field(field).simplified();
        if (!value.isEmpty())
            parts << value;
    }
    return parts.join(QStringLiteral(" \u2014 "));
}

} // namespace

CapturedSheets capturePaper(const SheetHost &paper, const PrescriptionDraft &draft, const QList<Field> &held,
                            const PaperLook &look)
{
    sheet::CaptureScope printing;
    const SheetHost::PaperView view(&paper);
    CapturedSheets captured;
    captured.unprinted = sheetcheck::unprinted(paper, draft, held);
    // Refused pages are not printed.
    if (!captured.unprinted.isEmpty())
        return captured;
    const qreal pageHeight = look.pixelHeight > 0 ? look.pixelHeight / look.devicePixelRatio : 0;
    try {
        captured.pages =
            printedPages(paper.record(look.devicePixelRatio, look.background, pageHeight), paperTitle(draft));
    } catch (const pdf::PdfError &) {
        // Without pages the save stores the prescription and reports the PDF as not written.
        logFailure(QStringLiteral("Error making the prescription's PDF: "), currentFailure());
    }
    return captured;
}

} // namespace kavoru::ui
