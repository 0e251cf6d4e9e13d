/*
 * Runs one save apart from the screen that began it, the rows first and then the PDF. storeStep
 * writes the rows in the background and ends in conflict() or fail(), or goes on to
 * savePdfToDesktop, which ends in finish() or fail(). m_storedId splits the failures: once it is
 * set, fail() passes them to failPdf, which keeps the pages for another try. Each ending schedules
 * the object's deletion, then emits its signal or, with no listener left, shows the message
 * itself.
 */
#include "prescription/session/prescription_save.h"

#include "core/prescription_file_name.h"
#include "core/translations.h"
#include "data/prescription_store.h"
#include "widgets/conflict_dialog.h"
#include "widgets/message_dialog.h"

#include <QDir>
#include <QMetaMethod>
#include <QWidget>

namespace kavoru::ui {

PrescriptionSave *PrescriptionSave::start(Request request, const DesignTraits &traits, QWidget *window)
{
    auto *save = new PrescriptionSave(std::move(request), traits, window);
    // Started once the caller has connected to it.
    QMetaObject::invokeMethod(save, &PrescriptionSave::storeStep, Qt::QueuedConnection);
    return save;
}

PrescriptionSave *PrescriptionSave::startPdf(Request request, const DesignTraits &traits, QWidget *window)
{
    auto *save = new PrescriptionSave(std::move(request), traits, window);
    // The rows exist already, so a failure has to go to failPdf; without the id, fail() would
    // report it as a save that stored nothing.
    save->m_storedId = save->m_request.prescriptionId;
    QMetaObject::invokeMethod(save, &PrescriptionSave::savePdfToDesktop, Qt::QueuedConnection);
    return save;
}

DesignMessageAction PrescriptionSave::retryAction(const Request &request, const DesignTraits &traits, QWidget *window,
                                                  std::function<void()> retry)
{
    // The button may be pressed after the save has deleted itself, so request and traits are
    // copied. If the window is gone by then, the PDF is still written, only without a message.
    return DesignMessageAction{i18n::tr("retry_pdf_btn"), QStringLiteral("retryPdfButton"),
                               QStringLiteral("picture_as_pdf"),
                               [request, traits, window = QPointer<QWidget>(window),
                                retry = std::move(retry)](MessageDialog *message, QPushButton *) {
                                   message->close();
                                   if (retry)
                                       retry();
                                   else
                                       PrescriptionSave::startPdf(request, traits, window);
                               }};
}

// Has no QObject parent, so closing the screen does not delete it; its endings do. The window is
// only watched, and messages are skipped once it is gone.
PrescriptionSave::PrescriptionSave(Request request, const DesignTraits &traits, QWidget *window)
    : m_request(std::move(request))
    , m_traits(traits)
    , m_window(window)
{
    setObjectName(QStringLiteral("prescriptionSave"));
}

PrescriptionSave::~PrescriptionSave() = default;

bool PrescriptionSave::isListenedTo() const
{
    // Only `succeeded` is asked about, so a listener must connect it along with the other signals.
    // Qt drops the connections when the session is destroyed, and this turns false.
    return isSignalConnected(QMetaMethod::fromSignal(&PrescriptionSave::succeeded));
}

void PrescriptionSave::storeStep()
{
    // The work gets copies and no `this`, so it shares no members with the object's own thread.
    runInBackground(
        this,
        [dbPath = m_request.dbPath, rules = m_traits.storage, id = m_request.prescriptionId, fields = m_request.fields,
         lines = m_request.lines, loaded = m_request.loaded, design = m_request.design, patient = m_request.patient] {
            Stored stored;
            // The check against another computer's change needs both values: id 7 with `loaded`
            // goes through saveEdit and may come back as a conflict, id 7 without it is written as
            // it is, and no id stores a new prescription.
            if (id && loaded) {
                PrescriptionEdit edit =
                    PrescriptionStore::saveEdit(dbPath, rules, *id, *loaded, fields, lines, design, patient);
                stored.id = *id;
                stored.conflict = std::move(edit.conflict);
                stored.version = std::move(edit.saved);
            } else {
                stored.id = PrescriptionStore::save(dbPath, rules, id, fields, lines, design, patient);
                stored.version = PrescriptionStore::version(dbPath, rules, stored.id);
            }
            return stored;
        },
        [this](const Stored &result) {
            if (result.conflict) {
                conflict(*result.conflict);
                return;
            }
            const qint64 id = result.id;
            // A save of the same prescription from now on updates this row.
            m_storedId = id;
            m_request.prescriptionId = id;
            // Emitted before the PDF is tried, so the session knows the id even when the PDF
            // fails, and its next save updates this row.
            emit stored(id, result.version);
            // The rows are stored; pages that could not be taken fail the export only.
            if (m_request.pages.isEmpty()) {
                fail({FailureCause::Unexpected, QStringLiteral("the sheet could not be captured")});
                return;
            }
            savePdfToDesktop();
        },
        [this](const Failure &failure) { fail(failure); });
}

void PrescriptionSave::conflict(const db::RowConflict &found)
{
    // Only posts the deletion: the members stay usable for the rest of this method.
    deleteLater();
    m_request.pages = {};
    logFailure(QStringLiteral("Save refused: "),
               {FailureCause::NotFound, found.kind == db::RowConflict::Kind::Deleted
                                            ? QStringLiteral("the prescription was deleted on another computer")
                                            : QStringLiteral("the prescription was changed on another computer")});
    if (isListenedTo()) {
        emit conflicted(found);
        return;
    }
    // The screen is gone: nothing was saved, and the doctor is told so.
    if (m_window)
        showDesignMessage(m_window, m_traits, m_traits.errorTitle,
                          conflictMessage(found.kind == db::RowConflict::Kind::Deleted, found.changedAt, {}), false);
}

void PrescriptionSave::savePdfToDesktop()
{
    runInBackground(
        this,
        [pdf = m_request.pages.pdf, patientName = m_request.patientName] {
            return writePrescriptionPdf(pdf, patientName);
        },
        [this](const QString &path) { finish(path); }, [this](const Failure &failure) { fail(failure); });
}

void PrescriptionSave::finish(const QString &pdfPath)
{
    deleteLater();
    const PrintedPages pages = std::exchange(m_request.pages, {});
    if (isListenedTo()) {
        emit succeeded(pdfPath, pages);
        return;
    }
    if (m_window)
        showDesignMessage(m_window, m_traits, m_traits.successTitle,
                          m_traits.successText + QDir::toNativeSeparators(pdfPath), true, {},
                          savedPdfActions(pdfPath, pages));
}

void PrescriptionSave::fail(const Failure &failure)
{
    if (m_storedId) {
        failPdf(failure);
        return;
    }
    deleteLater();
    logFailure(QStringLiteral("Error saving prescription: "), failure);
    m_request.pages = {};
    if (isListenedTo()) {
        emit failed(failure);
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
    // Holds what startPdf needs; fields and lines stay empty because the rows are not written
    // again.
    Request retry;
    retry.dbPath = m_request.dbPath;
    retry.prescriptionId = m_storedId;
    retry.patientName = m_request.patientName;
    retry.pages = std::exchange(m_request.pages, {});
    if (isListenedTo()) {
        emit pdfFailed(failure, text, retry);
        return;
    }
    // Without pages (the sheet could not be captured) saving again is the way to a PDF.
    QList<DesignMessageAction> actions;
    if (!retry.pages.isEmpty())
        actions << retryAction(retry, m_traits, m_window, {});
    if (m_window)
        showDesignMessage(m_window, m_traits, m_traits.errorTitle, text, false, {}, actions);
}

} // namespace kavoru::ui
