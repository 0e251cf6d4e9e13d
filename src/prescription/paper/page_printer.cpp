#include "prescription/paper/page_printer.h"

#include "core/async.h"

#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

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

// The pages the printer's range asks for: all of them, or "from" to "to" counted from one.
QList<QImage> pagesInRange(const QList<QImage> &pages, const QPrinter &printer)
{
    if (printer.printRange() != QPrinter::PageRange || printer.fromPage() < 1)
        return pages;
    const qsizetype first = qMin<qsizetype>(printer.fromPage(), pages.size()) - 1;
    const qsizetype last = qBound<qsizetype>(first + 1, printer.toPage(), pages.size());
    return pages.mid(first, last - first);
}

} // namespace

void printPages(const QList<QImage> &pages, QPrinter &printer)
{
    const QList<QImage> chosen = pagesInRange(pages, printer);
    if (chosen.isEmpty())
        throw std::runtime_error("there is no page to print");
    for (const QImage &page : chosen)
        if (page.isNull())
            throw std::runtime_error("a page of the prescription is empty");
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the printer could not be started");
    // Without the lossless hint the PDF printer stores page images as JPEG.
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::LosslessImageRendering);
    // Without full-page mode the painter's origin is the top-left corner of the printable area.
    const QSizeF area = printer.fullPage() ? printer.paperRect(QPrinter::DevicePixel).size()
                                           : printer.pageRect(QPrinter::DevicePixel).size();
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            throw std::runtime_error("the printer took no further page");
        }
        const QImage &page = chosen[i];
        const QSizeF size = QSizeF(page.size()).scaled(area, Qt::KeepAspectRatio);
        const QRectF target(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
        painter.drawImage(target, page);
    }
    if (!painter.end())
        throw std::runtime_error("the printer did not finish the document");
}

void printWithDialog(QWidget *parent, const QList<QImage> &pages, const QString &documentName, Done done)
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
    auto print = [owner, printer, pages, done] {
        if (!owner)
            return;
        runInBackground(
            owner, [printer, pages] { printPages(pages, *printer); },
            [done] {
                if (done)
                    done(true, std::nullopt);
            },
            [done](const Failure &failure) {
                logFailure(QStringLiteral("Error printing: "), failure);
                if (done)
                    done(false, failure);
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
    dialog->setMinMax(1, int(pages.size()));
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, pages.size() > 1);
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
