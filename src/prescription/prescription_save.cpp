#include "prescription/prescription_save.h"

#include "core/pdf_writer.h"
#include "core/prescription_file_name.h"
#include "core/seams.h"
#include "data/prescription_store.h"
#include "prescription/design_message.h"
#include "prescription/prescription_workflow.h"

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

PrescriptionSave::PrescriptionSave(Request request, const DesignTraits &traits,
                                   PrescriptionWorkflow *workflow, QWidget *window)
    : m_request(std::move(request))
    , m_traits(traits)
    , m_workflow(workflow)
    , m_window(window)
{
    setObjectName(QStringLiteral("prescriptionSave"));
}

PrescriptionSave::~PrescriptionSave() = default;

void PrescriptionSave::storeStep()
{
    runInBackground(
        this,
        [dbPath = m_request.dbPath, rules = m_traits.storage, id = m_request.prescriptionId,
         fields = m_request.fields, lines = m_request.lines] {
            PrescriptionStore::save(dbPath, rules, id, fields, lines);
        },
        [this] {
            // The rows are stored; a sheet that could not be captured fails the export only.
            if (m_request.pages.isEmpty()) {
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
            const QString folder = prescriptionsFolder();
            pdf::makeFolder(folder);
            const QString path = QDir(folder).filePath(
                prescriptionFileName(patientName, seams::now().toMSecsSinceEpoch()));
            pdf::writeImagePages(pages, path);
            return path;
        },
        [this](const QString &path) { finish(path); },
        [this](const Failure &failure) { fail(failure); });
}

void PrescriptionSave::finish(const QString &pdfPath)
{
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

} // namespace kavoru::ui
