/*
 * Holds one prescription's fields and medicine lines in memory and moves them between the bound
 * boxes, the background load and the save. Typing goes through setField, which announces a change
 * so that every box on that column follows. A save runs in stages: the guards, a pause on a timer,
 * storeStep capturing and checking the sheet, then PrescriptionSave, which reports back through
 * the finish and fail methods. The loading and saving flags gate these entry points, so each path
 * that ends a save has to call setSaving(false).
 */
#include "prescription/prescription_workflow.h"

#include "core/async.h"
#include "core/translations.h"
#include "prescription/add_medicine_dialog.h"
#include "prescription/design_message.h"
#include "prescription/prescription_save.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace kavoru::ui {

// The traits are kept by reference and must outlive this object. The header starts as the design's
// sample and stays so until a load delivers a stored one. Being a child of the screen, the
// workflow is deleted with it.
PrescriptionWorkflow::PrescriptionWorkflow(QWidget *screen, const QString &dbPath,
                                           std::optional<qint64> prescriptionId,
                                           const DesignTraits &traits)
    : QObject(screen)
    , m_screen(screen)
    , m_dbPath(dbPath)
    , m_prescriptionId(prescriptionId)
    , m_traits(traits)
    , m_pause(new QTimer(this))
    , m_header(traits.sampleHeader)
{
    // Single shot, so one save request leads to one storeStep.
    m_pause->setSingleShot(true);
    connect(m_pause, &QTimer::timeout, this, &PrescriptionWorkflow::storeStep);
}

PrescriptionWorkflow::~PrescriptionWorkflow()
{
    // Balances the begin() of setSaving(true) when the object goes in the middle of a save;
    // without it the count of pending work would stay raised.
    if (m_isSaving)
        PendingWork::end();
}

QString PrescriptionWorkflow::field(const QString &column) const
{
    return m_fields.value(column);
}

void PrescriptionWorkflow::setField(const QString &column, const QString &value)
{
    // An unchanged value ends here, which stops the loop of box, field and box again. The lookup
    // tells a missing column from an empty one: the first setField with an empty text still stores
    // it and emits.
    const auto it = m_fields.constFind(column);
    if (it != m_fields.cend() && *it == value)
        return;
    m_fields.insert(column, value);
    emit fieldChanged(column, value);
}

void PrescriptionWorkflow::bindField(QLineEdit *box, const QString &column)
{
    // The box is filled before the signals are connected, so showing the current value does not
    // write it back.
    box->setText(field(column));
    box->setProperty(sheetcheck::kColumnProperty, column);
    connect(box, &QLineEdit::textChanged, this,
            [this, column](const QString &text) { setField(column, text); });
    // The box is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion.
    connect(this, &PrescriptionWorkflow::fieldChanged, box,
            [box, column](const QString &changed, const QString &value) {
                // The box being typed in already holds the value and is skipped, which keeps its
                // cursor in place. Other boxes are rewritten and go back to the start of the text.
                if (changed == column && box->text() != value) {
                    box->setText(value);
                    box->setCursorPosition(0);
                }
            });
}

void PrescriptionWorkflow::bindField(QPlainTextEdit *box, const QString &column)
{
    box->setPlainText(field(column));
    box->setProperty(sheetcheck::kColumnProperty, column);
    // This textChanged carries no text, unlike that of QLineEdit, so the lambda reads it from the
    // box.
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
    // An opened prescription must not get today's date, as its own date is loaded with its fields.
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
    // Passing only real changes keeps begin() and end() paired, even when setSaving(false) is
    // called twice.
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
    // Numbers each load so that a late result can be recognised. If start() makes load 1 and
    // renewFrom() makes load 2, the result of load 1 finds the counter at 2 and is dropped,
    // whichever arrives first.
    const int generation = ++m_loadGeneration;
    // The opened prescription's own id comes first, then the renewal source; with neither, only
    // the master data are wanted.
    const std::optional<qint64> stored = m_prescriptionId ? m_prescriptionId : m_renewedFrom;
    runInBackground(
        this,
        [dbPath = m_dbPath, rules = m_traits.storage, id = stored] {
            return PrescriptionStore::load(dbPath, rules, id);
        },
        [this, generation](const PrescriptionData &data) {
            if (generation != m_loadGeneration)
                return; // a renewal started a newer load
            if (data.header) {
                m_header = *data.header;
                emit headerChanged();
            }
            m_catalogue = data.catalogue;
            m_foundStored = data.prescription.has_value();
            if (data.prescription && isEditing()) {
                for (auto it = data.prescription->fields.cbegin();
                     it != data.prescription->fields.cend(); ++it)
                    setField(it.key(), it.value());
            } else if (data.prescription) {
                for (const QString &column : renewedFields())
                    if (data.prescription->fields.contains(column))
                        setField(column, data.prescription->fields.value(column));
            }
            if (data.prescription) {
                // Replaces the whole list, for an opened prescription and a renewal alike; lines
                // added before the load ended are not kept.
                m_lines = data.prescription->lines;
                emit linesChanged();
            }
            // Comes after the fields and lines are set, so listeners to loadingChanged find them
            // in place.
            setLoading(false);
            if (m_renewedFrom && !data.prescription)
                showMsg(m_traits.errorTitle, i18n::tr("renew_source_missing"), false);
        },
        [this, generation](const Failure &failure) {
            if (generation != m_loadGeneration)
                return;
            // The form stays usable for a new prescription; an opened one cannot be saved, or
            // its stored content would be overwritten with an empty form.
            m_loadError = failure;
            logFailure(QStringLiteral("Error loading prescription data: "), failure);
            setLoading(false);
            showMsg(m_traits.errorTitle,
                    i18n::tr("prescription_load_error") + failure.messageWithDetails(), false);
        });
}

void PrescriptionWorkflow::renewFrom(qint64 sourceId)
{
    if (isEditing() || m_isSaving)
        return;
    m_renewedFrom = sourceId;
    // An error of the earlier load must not stand for the new one.
    m_loadError.reset();
    setLoading(true);
    loadMasterData();
}

const QStringList &PrescriptionWorkflow::renewedFields()
{
    static const QStringList fields{QStringLiteral("patient_name"), QStringLiteral("age"),
                                    QStringLiteral("weight")};
    return fields;
}

void PrescriptionWorkflow::showAddMedicineDialog()
{
    if (m_isLoading || m_isSaving || !m_screen)
        return;
    // The dialog gets the catalogue as it is now; the two connections below bring medicines added
    // or reloaded there back into m_catalogue for the next dialog.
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
    // With three lines, indexes 0 to 2 pass and 3 is ignored. Lines are also fixed during a save.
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
        showMsg(m_traits.errorTitle,
                i18n::tr("prescription_load_error") + m_loadError->messageWithDetails(), false);
        return;
    }
    // Either one is enough: a name without lines can be saved, and so can one line without a name.
    if (field(QStringLiteral("patient_name")).isEmpty() && m_lines.isEmpty()) {
        showMsg(m_traits.errorTitle, m_traits.emptyFormError, false);
        return;
    }
    setSaving(true);
    // The pause lets the saving state show (and Design One drop its editing aids) before the
    // sheet is captured.
    m_pause->start(m_traits.pauseMs);
}

void PrescriptionWorkflow::captureNow()
{
    // The timer is active only between the save request and storeStep, so at any other time this
    // does nothing. Stopping it first prevents a second storeStep for the same save.
    if (!m_pause->isActive())
        return;
    m_pause->stop();
    storeStep();
}

void PrescriptionWorkflow::storeStep()
{
    // The sheet is captured now, with what is stored: the save outlives this screen.
    PrescriptionSave::Request request;
    request.dbPath = m_dbPath;
    // A new prescription already stored (its PDF failed) is updated, not stored again.
    request.prescriptionId = m_prescriptionId ? m_prescriptionId : m_storedId;
    // Only the columns the design holds go into the request; one that was never set goes in as an
    // empty text.
    for (const QString &column : m_traits.storage.heldFields)
        request.fields.insert(column, field(column));
    request.lines = m_lines;
    request.patientName = field(QStringLiteral("patient_name"));
    const CapturedSheets captured = m_capture ? m_capture() : CapturedSheets();
    if (!captured.unprinted.isEmpty()) {
        // Checked before the rows are stored: a refused save changes nothing.
        logFailure(QStringLiteral("Save refused: "),
                   {FailureCause::Unexpected,
                    QStringLiteral("not printed whole: ") + captured.unprinted.join(QStringLiteral(", "))});
        setSaving(false);
        showMsg(m_traits.errorTitle, sheetcheck::refusal(captured.unprinted), false);
        emit saveRefused(captured.unprinted);
        return;
    }
    const QList<QImage> &pages = captured.pages;
    // A single null image drops the whole set: with two pages of which one is null, request.pages
    // stays empty rather than holding half the sheet.
    if (!pages.isEmpty() && std::none_of(pages.cbegin(), pages.cend(),
                                         [](const QImage &page) { return page.isNull(); }))
        request.pages = pages;
    PrescriptionSave::start(std::move(request), m_traits, this,
                            m_screen ? m_screen->window() : nullptr);
}

void PrescriptionWorkflow::finishSave(const QString &path, const QList<QImage> &pages)
{
    setSaving(false);
    // Shown before clearForm, and with the pages, so the actions of the message do not depend on
    // the form.
    showMsg(m_traits.successTitle, m_traits.successText + QDir::toNativeSeparators(path), true,
            savedPdfActions(path, pages));
    if (!isEditing())
        clearForm();
    emit saveSucceeded(path);
}

void PrescriptionWorkflow::failSave(const Failure &failure)
{
    // The form keeps its content, so the user can save again.
    setSaving(false);
    showMsg(m_traits.errorTitle, m_traits.failurePrefix + failure.messageWithDetails(), false);
    emit saveFailed(failure);
}

void PrescriptionWorkflow::rememberStoredId(qint64 id)
{
    // An opened prescription already has its id. For a new one, the next storeStep uses this id
    // until clearForm resets it.
    if (!m_prescriptionId)
        m_storedId = id;
}

void PrescriptionWorkflow::failPdf(const Failure &failure, const QString &text,
                                   const QList<DesignMessageAction> &actions)
{
    setSaving(false);
    showMsg(m_traits.errorTitle, text, false, actions);
    emit saveFailed(failure);
}

void PrescriptionWorkflow::retryPdf(qint64 id, const QString &patientName, const QList<QImage> &pages)
{
    if (m_isSaving)
        return;
    // Goes straight to the PDF without the pause or storeStep: the pages were captured by the
    // earlier save, so edits made in the form since then do not appear in them.
    setSaving(true);
    PrescriptionSave::Request request;
    request.dbPath = m_dbPath;
    request.prescriptionId = id;
    request.patientName = patientName;
    request.pages = pages;
    PrescriptionSave::startPdf(std::move(request), m_traits, this, m_screen ? m_screen->window() : nullptr);
}

void PrescriptionWorkflow::clearForm()
{
    // What follows is a new prescription.
    m_storedId.reset();
    // The date survives clearing unless the design's traits ask for it to be cleared too.
    for (const QString &column : m_traits.storage.heldFields)
        if (column != QLatin1String("visit_date") || m_traits.clearsVisitDate)
            setField(column, QString());
    m_lines.clear();
    emit linesChanged();
}

void PrescriptionWorkflow::showMsg(const QString &title, const QString &message, bool isSuccess,
                                   const QList<DesignMessageAction> &actions)
{
    if (!m_screen || !m_showsMessages)
        return;
    // A renewal is shown on a page of its own, as an opened prescription is.
    const bool closesPage = isSuccess && (isEditing() || m_renewedFrom)
                            && m_traits.okClosesEditedPage;
    showDesignMessage(
        m_screen, m_traits, title, message, isSuccess,
        [this, closesPage] {
            if (closesPage)
                emit closeRequested();
        },
        actions);
}

} // namespace kavoru::ui
