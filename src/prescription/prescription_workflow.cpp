#include "prescription/prescription_workflow.h"

#include "core/async.h"
#include "core/log.h"
#include "core/pdf_writer.h"
#include "core/prescription_file_name.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "prescription/add_medicine_dialog.h"
#include "prescription/design_message.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace kavoru::ui {
namespace {

QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const DbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

struct LoadOutcome {
    std::optional<PrescriptionData> data;
    QString error;
};

} // namespace

PrescriptionWorkflow::PrescriptionWorkflow(QWidget *screen, const QString &dbPath,
                                           std::optional<qint64> prescriptionId,
                                           const DesignTraits &traits)
    : QObject(screen)
    , m_screen(screen)
    , m_dbPath(dbPath)
    , m_prescriptionId(prescriptionId)
    , m_traits(traits)
    , m_header(traits.sampleHeader)
{
}

PrescriptionWorkflow::~PrescriptionWorkflow()
{
    if (m_isSaving)
        PendingWork::end();
}

QString PrescriptionWorkflow::field(const QString &column) const
{
    return m_fields.value(column);
}

void PrescriptionWorkflow::setField(const QString &column, const QString &value)
{
    const auto it = m_fields.constFind(column);
    if (it != m_fields.cend() && *it == value)
        return;
    m_fields.insert(column, value);
    emit fieldChanged(column, value);
}

void PrescriptionWorkflow::bindField(QLineEdit *box, const QString &column)
{
    box->setText(field(column));
    connect(box, &QLineEdit::textChanged, this,
            [this, column](const QString &text) { setField(column, text); });
    connect(this, &PrescriptionWorkflow::fieldChanged, box,
            [box, column](const QString &changed, const QString &value) {
                if (changed == column && box->text() != value) {
                    box->setText(value);
                    box->setCursorPosition(0);
                }
            });
}

void PrescriptionWorkflow::bindField(QPlainTextEdit *box, const QString &column)
{
    box->setPlainText(field(column));
    connect(box, &QPlainTextEdit::textChanged, this,
            [this, box, column] { setField(column, box->toPlainText()); });
    connect(this, &PrescriptionWorkflow::fieldChanged, box,
            [box, column](const QString &changed, const QString &value) {
                if (changed == column && box->toPlainText() != value)
                    box->setPlainText(value);
            });
}

void PrescriptionWorkflow::start()
{
    if (!isEditing())
        setTodayDates();
    loadMasterData();
}

void PrescriptionWorkflow::setTodayDates()
{
    setField(QStringLiteral("visit_date"), todayVisitDate(m_traits.dateStyle));
}

void PrescriptionWorkflow::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit loadingChanged(loading);
}

void PrescriptionWorkflow::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    // Closing the program waits for a running save.
    if (saving)
        PendingWork::begin();
    else
        PendingWork::end();
    emit savingChanged(saving);
}

void PrescriptionWorkflow::loadMasterData()
{
    runInBackground(
        this,
        [dbPath = m_dbPath, rules = m_traits.storage, id = m_prescriptionId] {
            LoadOutcome outcome;
            try {
                outcome.data = PrescriptionStore::load(dbPath, rules, id);
            } catch (const std::exception &e) {
                outcome.error = errorText(e);
            }
            return outcome;
        },
        [this](const LoadOutcome &outcome) {
            if (!outcome.data) {
                // The form stays usable for a new prescription; an opened one cannot be
                // saved, or its stored content would be overwritten with an empty form.
                m_loadError = outcome.error;
                diagnostics::logError(QStringLiteral("Error loading prescription data: "),
                                      outcome.error);
                setLoading(false);
                showMsg(m_traits.errorTitle, i18n::tr("prescription_load_error") + outcome.error,
                        false);
                return;
            }
            const PrescriptionData &data = *outcome.data;
            if (data.header) {
                m_header = *data.header;
                emit headerChanged();
            }
            m_catalogue = data.catalogue;
            if (data.prescription) {
                for (auto it = data.prescription->fields.cbegin();
                     it != data.prescription->fields.cend(); ++it)
                    setField(it.key(), it.value());
                m_lines = data.prescription->lines;
                emit linesChanged();
            }
            setLoading(false);
        });
}

void PrescriptionWorkflow::showAddMedicineDialog()
{
    if (m_isLoading || m_isSaving || !m_screen)
        return;
    auto *dialog = new AddMedicineDialog(m_screen, m_traits, m_dbPath, m_catalogue);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AddMedicineDialog::lineAccepted, this, &PrescriptionWorkflow::addLine);
    connect(dialog, &AddMedicineDialog::medicineAdded, this,
            [this](const Medicine &medicine) { m_catalogue.medicines.prepend(medicine); });
    connect(dialog, &AddMedicineDialog::medicinesReloaded, this,
            [this](const QList<Medicine> &medicines) { m_catalogue.medicines = medicines; });
    dialog->open();
}

void PrescriptionWorkflow::addLine(const MedicineLine &line)
{
    m_lines.append(line);
    emit linesChanged();
}

void PrescriptionWorkflow::removeLine(int index)
{
    if (m_isSaving || index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    emit linesChanged();
}

void PrescriptionWorkflow::savePrescriptionDataAndExport()
{
    if (m_isSaving || m_isLoading)
        return;
    if (isEditing() && m_loadError) {
        showMsg(m_traits.errorTitle, i18n::tr("prescription_load_error") + *m_loadError, false);
        return;
    }
    if (field(QStringLiteral("patient_name")).isEmpty() && m_lines.isEmpty()) {
        showMsg(m_traits.errorTitle, m_traits.emptyFormError, false);
        return;
    }
    setSaving(true);
    // The pause lets the saving state show before the work starts.
    QTimer::singleShot(m_traits.pauseMs, this, &PrescriptionWorkflow::storeStep);
}

void PrescriptionWorkflow::storeStep()
{
    QHash<QString, QString> fields;
    for (const QString &column : m_traits.storage.heldFields)
        fields.insert(column, field(column));
    runInBackground(
        this,
        [dbPath = m_dbPath, rules = m_traits.storage, id = m_prescriptionId, fields,
         lines = m_lines] {
            StepResult result;
            try {
                PrescriptionStore::save(dbPath, rules, id, fields, lines);
                result.ok = true;
            } catch (const std::exception &e) {
                result.value = errorText(e);
            }
            return result;
        },
        [this](const StepResult &stored) {
            if (!stored.ok) {
                failSave(stored.value);
                return;
            }
            savePdfToDesktop(field(QStringLiteral("patient_name")), [this](StepResult exported) {
                if (exported.ok)
                    finishSave(exported.value);
                else
                    failSave(exported.value);
            });
        });
}

void PrescriptionWorkflow::savePdfToDesktop(const QString &patientName,
                                            std::function<void(StepResult)> done)
{
    const QList<QImage> pages = m_capture ? m_capture() : QList<QImage>();
    if (pages.isEmpty() || std::any_of(pages.cbegin(), pages.cend(),
                                       [](const QImage &page) { return page.isNull(); })) {
        done(StepResult{false, QStringLiteral("the sheet could not be captured")});
        return;
    }
    m_lastPages = pages;
    runInBackground(
        this,
        [pages, patientName] {
            StepResult result;
            try {
                const QString folder = prescriptionsFolder();
                pdf::makeFolder(folder);
                const QString path = QDir(folder).filePath(
                    prescriptionFileName(patientName, seams::now().toMSecsSinceEpoch()));
                pdf::writeImagePages(pages, path);
                result.ok = true;
                result.value = path;
            } catch (const std::exception &e) {
                result.value = errorText(e);
            }
            return result;
        },
        std::move(done));
}

void PrescriptionWorkflow::finishSave(const QString &path)
{
    setSaving(false);
    showMsg(m_traits.successTitle, m_traits.successText + QDir::toNativeSeparators(path), true,
            savedPdfActions(path, std::exchange(m_lastPages, {})));
    if (!isEditing())
        clearForm();
    emit saveSucceeded(path);
}

void PrescriptionWorkflow::failSave(const QString &error)
{
    diagnostics::logError(QStringLiteral("Error saving prescription: "), error);
    m_lastPages.clear();
    setSaving(false);
    showMsg(m_traits.errorTitle, m_traits.failurePrefix + error, false);
    emit saveFailed(error);
}

void PrescriptionWorkflow::clearForm()
{
    for (const QString &column : m_traits.storage.heldFields)
        if (column != QLatin1String("visit_date") || m_traits.clearsVisitDate)
            setField(column, QString());
    m_lines.clear();
    emit linesChanged();
}

void PrescriptionWorkflow::showMsg(const QString &title, const QString &message, bool isSuccess,
                                   const QList<DesignMessageAction> &actions)
{
    if (!m_screen)
        return;
    const bool closesPage = isSuccess && isEditing() && m_traits.okClosesEditedPage;
    showDesignMessage(
        m_screen, m_traits, title, message, isSuccess,
        [this, closesPage] {
            if (closesPage)
                emit closeRequested();
        },
        actions);
}

} // namespace kavoru::ui
