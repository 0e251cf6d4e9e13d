/*
 * Prints a stored prescription again, or writes its PDF again, by building its design page off
 * screen and capturing that page's sheets. The work runs as a chain of callbacks on one object:
 * the stored design is read in the background, the page is built, its pending loads are counted
 * down, a pause lets the layouts settle, and then the sheets are captured and sent to the printer
 * or to a file. Each way out, good or bad, goes through finish(), which reports once and schedules
 * the object's deletion. startWithMessages() runs the same chain and turns the outcome into
 * dialogs.
 */
#include "prescription/designs/prescription_reprint.h"

#include "core/async.h"
#include "core/prescription_file_name.h"
#include "core/seams.h"
#include "data/prescription_store.h"
#include "core/translations.h"
#include "prescription/session/design_message.h"
#include "prescription/designs/design_registry.h"
#include "prescription/paper/page_printer.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/session/prescription_session.h"
#include "prescription/draft/prescription_draft.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace kavoru::ui {

PrescriptionReprint *PrescriptionReprint::start(QWidget *parent, const QString &dbPath, qint64 id, Output output,
                                                Done done)
{
    return new PrescriptionReprint(parent, dbPath, id, output, std::move(done));
}

// The background read gets its own copies of the path and the id, so it touches no member of this
// object while it runs. As a child of `parent`, the reprint also goes when the parent is destroyed
// first.
PrescriptionReprint::PrescriptionReprint(QWidget *parent, const QString &dbPath, qint64 id, Output output, Done done)
    : QObject(parent)
    , m_parent(parent)
    , m_dbPath(dbPath)
    , m_id(id)
    , m_output(output)
    , m_done(std::move(done))
{
    setObjectName(QStringLiteral("prescriptionReprint"));
    // The design it was printed on decides the page, so it is read first.
    runInBackground(
        this, [dbPath, id] { return PrescriptionStore::storedDesign(dbPath, id); },
        [this](const std::optional<int> &printedOn) { openPage(printedOn); },
        [this](const Failure &failure) {
            finish({false, {}, failure, {}});
        });
}

void PrescriptionReprint::openPage(std::optional<int> printedOn)
{
    // The page of an opened prescription, as the list opens it; laid out as if shown.
    m_page = DesignRegistry::createStored(printedOn, m_dbPath, m_id);
    m_page->setObjectName(QStringLiteral("reprintPage"));
    // show() below still polishes the page and lays it out, which the capture needs, but with this
    // attribute no window appears.
    m_page->setAttribute(Qt::WA_DontShowOnScreen);
    m_page->session()->setShowsMessages(false);
    const QWidget *window = m_parent ? m_parent->window() : nullptr;
    // Without a parent, or with a window that has no width yet, the page is laid out at 1280 x
    // 800.
    m_page->resize(window && window->width() > 0 ? window->size() : QSize(1280, 800));
    m_page->show();
    waitUntilReady();
}

PrescriptionReprint::~PrescriptionReprint()
{
    // The page is created without a parent, so nothing else deletes it. It is still null when the
    // design could not be read, and deleting null does nothing.
    delete m_page;
}

void PrescriptionReprint::waitUntilReady()
{
    // The prescription and master data; and a design's background picture, which it reads
    // when it opens.
    PrescriptionSession *session = m_page->session();
    // Only a load still running is counted; one that has already ended would send no further
    // signal, and the reprint would wait for it without end.
    if (session->isLoading()) {
        ++m_waiting;
        connect(session, &PrescriptionSession::loadingChanged, this, [this](bool loading) {
            if (!loading)
                pageReady();
        });
    }
    if (m_page->readsBackground()) {
        ++m_waiting;
        connect(m_page, &PrescriptionDesignScreen::backgroundLoaded, this, &PrescriptionReprint::pageReady);
    }
    // With nothing to wait for, the capture still goes through the event loop, so events already
    // queued for the page are handled first.
    if (m_waiting == 0)
        QTimer::singleShot(0, this, &PrescriptionReprint::capture);
}

void PrescriptionReprint::pageReady()
{
    // With two loads, the first call lowers the count to 1 and returns, the second lowers it to 0
    // and schedules the capture. A further call finds 0 and is ignored, so the capture is not
    // scheduled twice.
    if (m_waiting == 0 || --m_waiting > 0)
        return;
    // The lines are shared out over the sheets and the layouts settle during the design's
    // pause, as in a save, before the capture.
    QTimer::singleShot(m_page->session()->traits().pauseMs, this, &PrescriptionReprint::capture);
}

void PrescriptionReprint::capture()
{
    const PrescriptionSession *session = m_page->session();
    if (const std::optional<Failure> &error = session->loadError()) {
        finish({false, {}, error, {}});
        return;
    }
    // A load can end without an error and still find no row, for instance when the prescription
    // was deleted meanwhile; the empty page must not be printed.
    if (!session->foundStored()) {
        finish({false, {}, Failure{FailureCause::NotFound, QStringLiteral("the prescription no longer exists")}, {}});
        return;
    }
    const PrintedPages pages = m_page->capturePrintedPages();
    if (pages.isEmpty()) {
        finish({false, {}, Failure{FailureCause::Unexpected, QStringLiteral("the sheet could not be captured")}, {}});
        return;
    }
    const QString patientName = m_page->draft()->fields().patientName;
    if (m_output == Output::Pdf) {
        writePdf(pages, patientName);
        return;
    }
    // The parent may have gone while the page was loading. There is then nothing to open the print
    // dialog over, and finish() skips the callback.
    if (!m_parent) {
        finish({});
        return;
    }
    // completeBaseName() cuts only the last suffix, so dots inside the name stay: "a.b.pdf"
    // becomes "a.b".
    const QString name =
        QFileInfo(prescriptionFileName(patientName, seams::now().toMSecsSinceEpoch())).completeBaseName();
    printing::printWithDialog(m_parent, pages.paper, name,
                              [this, pages](bool printed, const std::optional<Failure> &failure) {
                                  finish({printed, {}, failure, pages});
                              });
}

void PrescriptionReprint::writePdf(const PrintedPages &pages, const QString &patientName)
{
    // Written as a save writes its PDF: a new file in the prescriptions folder.
    runInBackground(
        this, [pdf = pages.pdf, patientName] { return writePrescriptionPdf(pdf, patientName); },
        [this, pages](const QString &path) {
            finish({false, path, std::nullopt, pages});
        },
        [this, pages](const Failure &failure) {
            finish({false, {}, failure, pages});
        });
}

void PrescriptionReprint::finish(Outcome outcome)
{
    // Later calls are dropped, so the callback runs at most once and the first outcome is the one
    // that counts.
    if (m_ended)
        return;
    m_ended = true;
    // Deletion waits for the event loop, so the members used below, and the callback that led
    // here, are still valid.
    deleteLater();
    if (outcome.failure)
        logFailure(QStringLiteral("Error reprinting a prescription: "), *outcome.failure);
    if (m_parent && m_done)
        m_done(outcome);
}

PrescriptionReprint *PrescriptionReprint::startWithMessages(QWidget *parent, const QString &dbPath, qint64 id,
                                                            Output output)
{
    // Capturing the raw `parent` pointer is enough, because finish() runs this callback only while
    // its guarded pointer to the same widget is set.
    return start(parent, dbPath, id, output, [parent](const Outcome &outcome) {
        if (outcome.failure) {
            MessageDialog::show(parent, MessageDialog::Kind::Error, i18n::tr("error_title"),
                                i18n::tr("reprint_error") + outcome.failure->messageWithDetails());
        } else if (!outcome.pdfPath.isEmpty()) {
            MessageDialog *message =
                MessageDialog::show(parent, MessageDialog::Kind::Success, i18n::tr("reprint_pdf_done_title"),
                                    i18n::tr("reprint_pdf_done_msg") + QDir::toNativeSeparators(outcome.pdfPath));
            // The PDF's own buttons, as after a save (printing is the other choice of the card).
            for (const DesignMessageAction &action : savedPdfActions(outcome.pdfPath, {})) {
                auto *button = new QPushButton(icon(action.iconName, colors::accent, 18), action.text);
                button->setObjectName(action.objectName);
                button->setAccessibleName(action.text);
                // Push buttons in a dialog are auto-default, so the Enter key could otherwise set
                // off one of these actions.
                button->setAutoDefault(false);
                message->addButton(button);
                // `run` is copied into the lambda, because `action` ends with the loop while the
                // button lives on. With the message as context, the connection ends with the
                // dialog.
                QObject::connect(button, &QPushButton::clicked, message,
                                 [message, button, run = action.run] { run(message, button); });
            }
        } else if (outcome.printed) {
            MessageDialog::show(parent, MessageDialog::Kind::Success, i18n::tr("reprint_printed_title"),
                                i18n::tr("reprint_printed_msg"));
        }
    });
}

} // namespace kavoru::ui
