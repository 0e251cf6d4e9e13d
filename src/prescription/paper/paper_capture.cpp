#include "prescription/paper/paper_capture.h"

#include "prescription/kit/sheet_inputs.h"
#include "prescription/paper/sheet_host.h"

namespace kavoru::ui {

CapturedSheets capturePaper(const SheetHost &paper, const PrescriptionDraft &draft, const QList<Field> &held,
                            const PaperLook &look)
{
    sheet::CaptureScope printing;
    const SheetHost::PaperView view(&paper);
    CapturedSheets captured;
    captured.unprinted = sheetcheck::unprinted(paper, draft, held);
    captured.pages = paper.capture(look.devicePixelRatio, look.background, look.pixelHeight);
    return captured;
}

} // namespace kavoru::ui
