/*
 * Runs one save as a chain of background steps: the rows are stored first, then the PDF is written
 * from page images captured earlier, then the outcome is reported. start() enters the chain at the
 * rows and startPdf() at the PDF. Whether m_storedId is set decides how a failure is told, as a
 * failed save or as a stored prescription without its PDF. The outcome goes to the workflow while
 * it exists, otherwise to the window, and with both gone nothing is shown.
 */
#include "prescription/prescription_save.h"

#include "core/prescription_file_name.h"
#include "core/translations.h"
#include "data/prescription_store.h"
#include "prescription/design_message.h"
#include "prescription/prescription_workflow.h"
#include "widgets/message_dialog.h"

#include <QDir>
#include <QWidget>

namespace kavoru::ui {

PrescriptionSave *PrescriptionSave::start(Request request, const DesignTraits &traits,
                                          PrescriptionWorkflow *workflow, QWidget *window)
{
    auto *save = new PrescriptionSave(std::move(request), traits, workflow, window);
    save->storeStep();
    return save;
}

PrescriptionSave *PrescriptionSave::startPdf(Request request, const DesignTraits &traits,
                                             PrescriptionWorkflow *workflow, QWidget *window)
{
    auto *save = new PrescriptionSave(std::move(request), traits, workflow, window);
    // Set before the PDF step starts, so that a failure there goes to failPdf() and offers another
    // try. The request must carry an id; without one, fail() would report a failed save.
    save->m_storedId = save->m_request.prescriptionId;
    save->savePdfToDesktop();
    return save;
}

// The object gets no parent, so closing a screen or window does not delete a running save.
PrescriptionSave::PrescriptionSave(Request request, const DesignTraits &traits,
                                   PrescriptionWorkflow *workflow, QWidget *window)
    : m_request(std::move(request))
    , m_traits(traits)
    , m_workflow(workflow)
    , m_window(window)
{
    setObjectName(QStringLiteral("prescriptionSave"));
}

// Private in the class, so other code can neither delete a save nor put one on the stack; it ends
// through deleteLater() in finish(), fail() or failPdf().
PrescriptionSave::~PrescriptionSave() = default;

void PrescriptionSave::storeStep()
{
    // The worker gets copies of the request's values and does not touch this object; the members
    // change in the callbacks only.
    runInBackground(
        this,
        [dbPath = m_request.dbPath, rules = m_traits.storage, id = m_request.prescriptionId,
         fields = m_request.fields, lines = m_request.lines] {
            return PrescriptionStore::save(dbPath, rules, id, fields, lines);
        },
        [this](qint64 id) {
            // A save of the same prescription from now on updates this row.
            m_storedId = id;
            m_request.prescriptionId = id;
            if (m_workflow)
                m_workflow->rememberStoredId(id);
            // The rows are stored; a sheet that could not be captured fails the export only.
            if (m_request.pages.isEmpty()) {
                // m_storedId is set by now, so fail() passes this on to failPdf().
                fail({FailureCause::Unexpected, QStringLiteral("the sheet could not be captured")});
                return;
            }
            savePdfToDesktop();
        },
        [this](const Failure &failure) { fail(failure); });
}

void PrescriptionSave::savePdfToDesktop()
{
    runInBackground(
        this,
        [pages = m_request.pages, patientName = m_request.patientName] {
            return writePrescriptionPdf(pages, patientName);
        },
        [this](const QString &path) { finish(path); },
        [this](const Failure &failure) { fail(failure); });
}

void PrescriptionSave::finish(const QString &pdfPath)
{
    // Deletion waits for the event loop, so the members can still be read below.
    deleteLater();
    const QList<QImage> pages = std::exchange(m_request.pages, {});
    if (m_workflow) {
        m_workflow->finishSave(pdfPath, pages);
        return;
    }
    if (m_window)
        showDesignMessage(m_window, m_traits, m_traits.successTitle,
                          m_traits.successText + QDir::toNativeSeparators(pdfPath), true, {},
                          savedPdfActions(pdfPath, pages));
}

void PrescriptionSave::fail(const Failure &failure)
{
    // Stored rows must not be reported as a failed save.
    if (m_storedId) {
        failPdf(failure);
        return;
    }
    deleteLater();
    logFailure(QStringLiteral("Error saving prescription: "), failure);
    m_request.pages.clear();
    if (m_workflow) {
        m_workflow->failSave(failure);
        return;
    }
    if (m_window)
        showDesignMessage(m_window, m_traits, m_traits.errorTitle,
                          m_traits.failurePrefix + failure.messageWithDetails(), false);
}

void PrescriptionSave::failPdf(const Failure &failure)
{
    deleteLater();
    logFailure(QStringLiteral("Error writing the PDF of stored prescription %1: ").arg(*m_storedId), failure);
    const QString text = i18n::tr("prescription_pdf_failed") + failure.messageWithDetails();
    QList<DesignMessageAction> actions;
    // Without pages (the sheet could not be captured) saving again is the way to a PDF.
    if (!m_request.pages.isEmpty()) {
        // Fields and lines are left out because startPdf() does not store rows again. The pages
        // are copied here, before m_request.pages is cleared below.
        Request retry;
        retry.dbPath = m_request.dbPath;
        retry.prescriptionId = m_storedId;
        retry.patientName = m_request.patientName;
        retry.pages = m_request.pages;
        actions << DesignMessageAction{
            i18n::tr("retry_pdf_btn"), QStringLiteral("retryPdfButton"), QStringLiteral("picture_as_pdf"),
            [retry, traits = m_traits, workflow = m_workflow, window = m_window](MessageDialog *message,
                                                                                  QPushButton *) {
                // The save is gone by the time this button is pressed, so the action holds its own
                // copies and no pointer to the save. Workflow and window are tracked pointers,
                // tested or passed on as they are at the click.
                message->close();
                if (workflow)
                    workflow->retryPdf(*retry.prescriptionId, retry.patientName, retry.pages);
                else
                    PrescriptionSave::startPdf(retry, traits, nullptr, window);
            }};
    }
    m_request.pages.clear();
    if (m_workflow) {
        m_workflow->failPdf(failure, text, actions);
        return;
    }
    if (m_window)
        showDesignMessage(m_window, m_traits, m_traits.errorTitle, text, false, {}, actions);
}

} // namespace kavoru::ui
