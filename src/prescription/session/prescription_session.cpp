/*
 * Carries one prescription form from loading to the reported end of its save. start() loads
 * header, catalogue and any stored prescription into the draft; savePrescriptionDataAndExport
 * checks the form, and startSave locks it and waits a short pause before storeStep takes the pages
 * and hands copies to a PrescriptionSave. That save reports back through the signals wired in
 * connectSave, and each ending first calls setSaving(false). m_prescriptionId names an opened
 * prescription, m_storedId a new one whose rows are stored while the form still shows it, and
 * m_loaded the version a later save is checked against.
 */
#include "prescription/session/prescription_session.h"

#include "core/async.h"
#include "core/seams.h"
#include "core/translations.h"
#include "prescription/session/prescription_save.h"
#include "widgets/message_dialog.h"

#include <QPushButton>

#include <QDir>
#include <QTimer>

#include <algorithm>

namespace kavoru::ui {

PrescriptionSession::PrescriptionSession(const QString &dbPath, std::optional<qint64> prescriptionId,
                                         const DesignTraits &traits, QObject *parent)
    : QObject(parent)
    , m_dbPath(dbPath)
    , m_prescriptionId(prescriptionId)
    , m_traits(traits)
    , m_pause(new QTimer(this))
    , m_draft(new PrescriptionDraft(traits.sampleHeader, this))
{
    setObjectName(QStringLiteral("prescriptionSession"));
    // A repeating timer would run storeStep again after every pause.
    m_pause->setSingleShot(true);
    connect(m_pause, &QTimer::timeout, this, &PrescriptionSession::storeStep);
}

PrescriptionSession::~PrescriptionSession()
{
    // A session destroyed while saving still owes the end() to the begin() of setSaving. A
    // PrescriptionSave already started runs on under its own scope.
    if (m_isSaving)
        PendingWork::end();
}

void PrescriptionSession::start()
{
    if (!isEditing())
        setTodayDates();
    loadMasterData();
}

void PrescriptionSession::setTodayDates()
{
    m_draft->setField(Field::VisitDate, todayVisitDate(m_traits.dateStyle));
}

void PrescriptionSession::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit loadingChanged(loading);
}

void PrescriptionSession::setSaving(bool saving)
{
    // Leaving early on an unchanged value keeps begin() and end() in pairs; a second
    // setSaving(true) would otherwise add a begin() that nothing ends.
    if (m_isSaving == saving)
        return;
    m_isSaving = saving;
    m_draft->setLocked(saving);
    // Closing the program waits for a running save.
    if (saving)
        PendingWork::begin();
    else
        PendingWork::end();
    emit savingChanged(saving);
}

void PrescriptionSession::loadMasterData()
{
    // Both callbacks compare this number with the newest one. If load 1 is still running when
    // renewFrom starts load 2, whatever load 1 brings is dropped, data or failure.
    const int generation = ++m_loadGeneration;
    const std::optional<qint64> stored = m_prescriptionId ? m_prescriptionId : m_renewedFrom;
    runInBackground(
        this,
        [dbPath = m_dbPath, rules = m_traits.storage, id = stored] {
            return PrescriptionStore::load(dbPath, rules, id);
        },
        [this, generation](const PrescriptionData &data) {
            if (generation != m_loadGeneration)
                return; // a renewal started a newer load
            if (data.header)
                m_draft->setHeader(*data.header);
            m_draft->setCatalogue(data.catalogue);
            m_foundStored = data.prescription.has_value();
            if (data.prescription) {
                // An edit takes back the fields the design stores. A renewal takes only the
                // patient's name, age and weight, so the visit date set by start() stays.
                m_draft->setFields(data.prescription->fields,
                                   isEditing() ? m_traits.storage.heldFields : renewedFields());
                m_draft->setLines(data.prescription->lines);
                // Has to come before renewForPatient, which reads the birth year from the draft's
                // patient.
                m_draft->setPatient(data.prescription->patient);
                // Only an edit keeps the version, as the state its save expects to find; a renewal
                // is stored as a new prescription.
                if (isEditing())
                    m_loaded = data.prescription->version;
                else
                    renewForPatient(data.prescription->fields.visitDate);
            }
            setLoading(false);
            if (m_renewedFrom && !data.prescription)
                showMsg(m_traits.errorTitle, i18n::tr("renew_source_missing"), false);
            else if (m_renewedFrom)
                warnOfAllergies();
        },
        [this, generation](const Failure &failure) {
            if (generation != m_loadGeneration)
                return;
            // The form stays open, but nothing is saved until a load succeeds
            // (savePrescriptionDataAndExport offers to load again).
            m_loadError = failure;
            logFailure(QStringLiteral("Error loading prescription data: "), failure);
            setLoading(false);
            showMsg(m_traits.errorTitle, i18n::tr("prescription_load_error") + failure.messageWithDetails(), false);
        });
}

void PrescriptionSession::renewFrom(qint64 sourceId)
{
    // A running load need not be waited for, since the load number drops its result; a running
    // save must end first.
    if (isEditing() || m_isSaving)
        return;
    m_renewedFrom = sourceId;
    m_loadError.reset();
    setLoading(true);
    loadMasterData();
}

void PrescriptionSession::loadAgain()
{
    if (m_isSaving || m_isLoading)
        return;
    // A load that succeeds does not clear the error itself, so without this reset saving would
    // stay blocked.
    m_loadError.reset();
    setLoading(true);
    loadMasterData();
}

void PrescriptionSession::renewForPatient(const QString &sourceVisitDate)
{
    // The age of today, from the birth year; without one the copied age is marked as old, as
    // the copied weight always is.
    QList<Field> carried{Field::Weight};
    if (const std::optional<int> age = m_draft->patient().ageIn(seams::now().date().year()))
        m_draft->setField(Field::Age, QString::number(*age));
    else
        carried << Field::Age;
    m_draft->setCarried(carried, sourceVisitDate);
}

QStringList PrescriptionSession::allergyWarnings() const
{
    QStringList warnings;
    for (const MedicineLine &line : m_draft->lines()) {
        const Medicine *medicine = m_draft->catalogue().findByName1(line.name);
        // The line's own category counts first, then that of the catalogue medicine found by
        // `name`. With neither, the category is empty and only the two names can match.
        const QString category = !line.category.isEmpty()
                                     ? line.category
                                     : (medicine ? m_draft->catalogue().categoryName(medicine->categoryId) : QString());
        const QString allergy = m_draft->allergyMatching(line.name, line.name2, category);
        if (!allergy.isEmpty())
            warnings << i18n::tr("allergy_line_warning").arg(allergy, line.name);
    }
    return warnings;
}

void PrescriptionSession::warnOfAllergies()
{
    const QStringList warnings = allergyWarnings();
    if (!warnings.isEmpty())
        showMsg(i18n::tr("allergy_title"), warnings.join(QLatin1Char('\n')), false);
}

const QList<Field> &PrescriptionSession::renewedFields()
{
    static const QList<Field> fields{Field::PatientName, Field::Age, Field::Weight};
    return fields;
}

void PrescriptionSession::savePrescriptionDataAndExport()
{
    if (m_isSaving || m_isLoading)
        return;
    // Asked before the empty-form check, because a failed load blocks a filled form too.
    if (m_loadError) {
        // Without the profile the sheet shows the sample letterhead, without the catalogue
        // the doctor's medicines are missing; an opened prescription would be overwritten
        // with what did not load.
        const DesignMessageAction loadAgain{
            i18n::tr("load_again_btn"), QStringLiteral("loadAgainButton"), QStringLiteral("refresh"),
            [self = QPointer<PrescriptionSession>(this)](MessageDialog *message, QPushButton *) {
                message->close();
                if (self)
                    self->loadAgain();
            }};
        showMsg(m_traits.errorTitle,
                i18n::tr("save_needs_clinic_data") + QLatin1Char('\n') + m_loadError->messageWithDetails(), false,
                {loadAgain});
        return;
    }
    if (m_draft->isEmpty()) {
        showMsg(m_traits.errorTitle, m_traits.emptyFormError, false);
        return;
    }
    startSave();
}

void PrescriptionSession::startSave()
{
    setSaving(true);
    // The pause lets the saving state show before the pages are taken.
    m_pause->start(m_traits.pauseMs);
}

void PrescriptionSession::openTheirs()
{
    if (m_isSaving || m_isLoading || !isEditing())
        return;
    // If the row still exists, the load writes it over the draft: what was typed here is lost, and
    // the next save is checked against the version just read.
    m_conflict.reset();
    m_loadError.reset();
    setLoading(true);
    loadMasterData();
}

void PrescriptionSession::saveMineAsNew()
{
    if (m_isSaving || m_isLoading)
        return;
    m_conflict.reset();
    // storeStep uses this up and leaves the id out of the request; connectSave then moves an
    // opened page to the new row's id.
    m_saveAsNew = true;
    startSave();
}

void PrescriptionSession::replaceTheirs()
{
    // Needs an unsettled conflict. Its rows become the version to check against, so the change
    // already seen no longer counts as one, while a further change can still raise a new conflict.
    if (m_isSaving || m_isLoading || !m_conflict)
        return;
    // What is stored now is what this save writes over.
    m_loaded = PrescriptionVersion{m_conflict->theirs, m_conflict->theirLines};
    m_conflict.reset();
    startSave();
}

void PrescriptionSession::captureNow()
{
    // Outside the pause there is nothing to cut short. The timer is stopped before storeStep, or
    // its timeout would run the step a second time.
    if (!m_pause->isActive())
        return;
    m_pause->stop();
    storeStep();
}

void PrescriptionSession::storeStep()
{
    // The pages are taken now, with what is stored: the save outlives this session.
    PrescriptionSave::Request request;
    request.dbPath = m_dbPath;
    // A new prescription already stored (its PDF failed) is updated, not stored again.
    request.prescriptionId = m_prescriptionId ? m_prescriptionId : m_storedId;
    if (std::exchange(m_saveAsNew, false))
        request.prescriptionId.reset();
    // Only an opened prescription has a version to check. With m_prescriptionId empty and
    // m_storedId 12, the request carries id 12 without `loaded`, and row 12 is written as it is.
    if (request.prescriptionId && request.prescriptionId == m_prescriptionId)
        request.loaded = m_loaded;
    request.fields = m_draft->fields();
    request.lines = m_draft->lines();
    request.patient = m_draft->patientLink(seams::now().date().year());
    request.patientName = m_draft->fields().patientName;
    if (m_traits.design > 0)
        request.design = m_traits.design;
    // Without a capture function both parts are empty: the rows are still stored, and the save
    // then reports the PDF as failed for want of pages.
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
    if (!captured.pages.isEmpty())
        request.pages = captured.pages;
    // Connecting after start() is in time, because the save's first step is queued and runs only
    // from the event loop.
    connectSave(PrescriptionSave::start(std::move(request), m_traits, m_window));
}

void PrescriptionSession::connectSave(PrescriptionSave *save)
{
    // For a new prescription, id 12 goes to m_storedId. For an opened 7, id 7 only renews
    // m_loaded, while id 12 (after saveMineAsNew) moves the page to 12. Renewing m_loaded keeps
    // the next save from taking this one's change for another computer's.
    connect(save, &PrescriptionSave::stored, this, [this](qint64 id, const PrescriptionVersion &version) {
        // A new prescription stored by a save whose form is not cleared (its PDF failed) is
        // updated by the next save, not stored again.
        if (!m_prescriptionId)
            m_storedId = id;
        // An opened prescription saved as a new one: the page now edits that one.
        else if (id != *m_prescriptionId)
            m_prescriptionId = id;
        if (m_prescriptionId)
            m_loaded = version;
    });
    // With `this` as receiver the connections end with the session, and the save then shows its
    // own message.
    connect(save, &PrescriptionSave::conflicted, this, &PrescriptionSession::showConflict);
    connect(save, &PrescriptionSave::succeeded, this, &PrescriptionSession::finishSave);
    connect(save, &PrescriptionSave::failed, this, &PrescriptionSession::failSave);
    connect(save, &PrescriptionSave::pdfFailed, this, &PrescriptionSession::failPdf);
}

void PrescriptionSession::finishSave(const QString &path, const PrintedPages &pages)
{
    setSaving(false);
    showMsg(m_traits.successTitle, m_traits.successText + QDir::toNativeSeparators(path), true,
            savedPdfActions(path, pages));
    // The draft is unlocked by now, and the message's buttons hold their own pages, so clearing
    // does not affect them.
    if (!isEditing())
        clearForm();
    emit saveSucceeded(path);
}

void PrescriptionSession::failSave(const Failure &failure)
{
    setSaving(false);
    showMsg(m_traits.errorTitle, m_traits.failurePrefix + failure.messageWithDetails(), false);
    emit saveFailed(failure);
}

void PrescriptionSession::showConflict(const db::RowConflict &conflict)
{
    setSaving(false);
    m_conflict = conflict;
    SessionConflict shown;
    shown.deleted = conflict.kind == db::RowConflict::Kind::Deleted;
    shown.changedAt = conflict.changedAt;
    const QList<Field> &held = m_traits.storage.heldFields;
    // The conflict's values and columnChanged go by position in heldFields, so index i must mean
    // the same field in both.
    for (int i = 0; i < held.size(); ++i) {
        const QString mine = m_draft->field(held[i]);
        const QString theirs = shown.deleted ? QString() : conflict.theirs.values.value(i);
        // A deleted row leaves nothing to compare, so each field filled in here is listed against
        // an empty other side; one holding only spaces is left out.
        if (shown.deleted ? !mine.trimmed().isEmpty() : conflict.columnChanged(i))
            shown.fields << ConflictField{sheetcheck::caption(fieldName(held[i])), theirs, mine};
    }
    if (conflict.linesChanged || shown.deleted) {
        QStringList mine, theirs;
        for (const MedicineLine &line : m_draft->lines())
            mine << line.name;
        for (const QList<QString> &line : conflict.theirLines)
            theirs << line.value(0);
        shown.fields << ConflictField{sheetcheck::caption(QString::fromLatin1(sheetcheck::kMedicineLines)),
                                      theirs.join(QStringLiteral(", ")), mine.join(QStringLiteral(", "))};
    }
    emit conflictFound(shown);
}

void PrescriptionSession::failPdf(const Failure &failure, const QString &text, const PrescriptionSave::Request &retry)
{
    setSaving(false);
    // Without pages (they could not be taken) saving again is the way to a PDF.
    QList<DesignMessageAction> actions;
    if (!retry.pages.isEmpty())
        actions << PrescriptionSave::retryAction(
            retry, m_traits, m_window,
            [self = QPointer<PrescriptionSession>(this), retry, traits = m_traits, window = m_window] {
                // While the session lives, the retry runs through it and locks the form;
                // afterwards it is a save of its own.
                if (self)
                    self->retryPdf(*retry.prescriptionId, retry.patientName, retry.pages);
                else
                    PrescriptionSave::startPdf(retry, traits, window);
            });
    showMsg(m_traits.errorTitle, text, false, actions);
    emit saveFailed(failure);
}

void PrescriptionSession::retryPdf(qint64 id, const QString &patientName, const PrintedPages &pages)
{
    if (m_isSaving)
        return;
    setSaving(true);
    // Fields and lines stay empty, as startPdf writes no rows. It ends like an ordinary save, so a
    // new prescription's form is cleared once the PDF is written.
    PrescriptionSave::Request request;
    request.dbPath = m_dbPath;
    request.prescriptionId = id;
    request.patientName = patientName;
    request.pages = pages;
    connectSave(PrescriptionSave::startPdf(std::move(request), m_traits, m_window));
}

void PrescriptionSession::clearForm()
{
    // What follows is a new prescription.
    m_storedId.reset();
    for (Field field : m_traits.storage.heldFields)
        if (field != Field::VisitDate || m_traits.clearsVisitDate)
            m_draft->setField(field, QString());
    m_draft->setLines({});
    m_draft->clearPatient();
}

void PrescriptionSession::showMsg(const QString &title, const QString &message, bool isSuccess,
                                  const QList<DesignMessageAction> &actions)
{
    // Switched off, this drops only the message; the callers still emit their own signals.
    if (!m_showsMessages)
        return;
    // A renewal is shown on a page of its own, as an opened prescription is.
    const bool closesPage = isSuccess && (isEditing() || m_renewedFrom) && m_traits.okClosesEditedPage;
    emit messageRequested({title, message, isSuccess, actions, closesPage});
}

} // namespace kavoru::ui
