#include "prescription/paper/page_printer.h"

#include "core/text_pdf.h"

#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace kavoru::ui::printing {
namespace {

QMutex answerMutex;
DialogAnswer testAnswer;

DialogAnswer dialogAnswer()
{
    QMutexLocker lock(&answerMutex);
    return testAnswer;
}

// The pages the printer's range asks for (counted from 0): all of them, or "from" to "to"
// counted from one.
QList<int> pagesInRange(int count, const QPrinter &printer)
{
    int first = 0;
    int last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() >= 1) {
        first = qMin(printer.fromPage(), count) - 1;
        last = qBound(first, printer.toPage() - 1, count - 1);
    }
    QList<int> pages;
    for (int page = first; page <= last; ++page)
        pages << page;
    return pages;
}

} // namespace

void printPages(const paper::Recording &pages, QPrinter &printer)
{
    const QList<int> chosen = pagesInRange(pages.pageCount(), printer);
    if (chosen.isEmpty())
        throw std::runtime_error("there is no page to print");
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer could not be started");
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Without full-page mode the painter's origin is the top-left corner of the printable area.
    const QSizeF area = printer.fullPage() ? printer.paperRect(QPrinter::DevicePixel).size()
                                           : printer.pageRect(QPrinter::DevicePixel).size();
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            throw std::runtime_error("the printer took no further page");
        }
        pdf::drawFitted(pages, chosen[i], painter, QRectF(QPointF(0, 0), area));
    }
    if (!painter.end())
        throw std::runtime_error("the printer did not finish the document");
}

void printWithDialog(QWidget *parent, const paper::Recording &pages, const QString &documentName, Done done)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(documentName);
    printer->setFromTo(0, 0);
    const QPointer<QWidget> owner(parent);
    auto cancel = [owner, done] {
        if (owner && done)
            done(false, std::nullopt);
    };
    // After the dialog has gone: the pages are drawn on the printer here, on the thread that
    // recorded them; the printer's system takes the job from there.
    auto print = [owner, printer, pages, done] {
        if (!owner)
            return;
        QTimer::singleShot(0, owner, [owner, printer, pages, done] {
            const std::optional<Failure> failure = failureOf([&] { printPages(pages, *printer); });
            if (failure)
                logFailure(QStringLiteral("Error printing: "), *failure);
            if (owner && done)
                done(!failure, failure);
        });
    };
    if (const DialogAnswer answer = dialogAnswer()) {
        if (answer(*printer))
            print();
        else
            cancel();
        return;
    }
    auto *dialog = new QPrintDialog(printer.get(), parent);
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinMax(1, pages.pageCount());
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, pages.pageCount() > 1);
    // The lambda's copy of the printer keeps it alive as long as the dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, print);
    QObject::connect(dialog, &QDialog::rejected, dialog, cancel);
    dialog->open();
}

void setDialogAnswer(DialogAnswer answer)
{
    QMutexLocker lock(&answerMutex);
    testAnswer = std::move(answer);
}

} // namespace kavoru::ui::printing
