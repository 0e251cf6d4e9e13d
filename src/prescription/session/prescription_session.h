#pragma once

#include "core/failure.h"
#include "core/medicine_line.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/paper/sheet_check.h"
#include "prescription/session/design_message.h"
#include "prescription/session/design_traits.h"
#include "prescription/session/prescription_save.h"
#include "widgets/conflict_dialog.h"

#include <QDateTime>

#include "core/printed_pages.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace kavoru::ui {

// A message of the session for the doctor, which the screen shows: the title, the text, any
// further buttons and whether OK also closes the page.
struct SessionMessage {
    QString title;
    QString text;
    bool isSuccess = false;
    QList<DesignMessageAction> actions;
    bool closesPage = false;
};

// A save that found the opened prescription changed (or deleted) on another computer since it
// was read: nothing was stored. The fields that differ, with their value now and the typed one.
struct SessionConflict {
    bool deleted = false;
    QDateTime changedAt; // UTC; invalid when not known
    QList<ConflictField> fields;
};

// One prescription being written on a design: it owns the draft, loads the master data and
// (for an opened or renewed prescription) the stored prescription into it, saves it with its
// PDF, clears it for the next patient and reports what happened as messages. It knows no
// widget: the screen shows the draft on its sheets, hands the session the pages of a save
// (setCapture) and shows its messages.
class PrescriptionSession : public QObject
{
    Q_OBJECT
public:
    // The pages of the PDF from the draft as it stands (on the UI thread), and what they do
    // not print.
    using Capture = std::function<CapturedSheets()>;

    PrescriptionSession(const QString &dbPath, std::optional<qint64> prescriptionId, const DesignTraits &traits,
                        QObject *parent = nullptr);
    ~PrescriptionSession() override;

    PrescriptionDraft *draft() const { return m_draft; }
    const DesignTraits &traits() const { return m_traits; }
    QString dbPath() const { return m_dbPath; }
    std::optional<qint64> prescriptionId() const { return m_prescriptionId; }
    bool isEditing() const { return m_prescriptionId.has_value(); }
    // The stored prescription this new one renews, when it is a renewal.
    std::optional<qint64> renewedFrom() const { return m_renewedFrom; }
    bool isLoading() const { return m_isLoading; }
    // After loading: why it failed, if it did; and whether the stored prescription it opened
    // (or renews) was there.
    const std::optional<Failure> &loadError() const { return m_loadError; }
    bool foundStored() const { return m_foundStored; }
    bool isSaving() const { return m_isSaving; }
    // Off: the session sends no message (a page laid out off screen reports what happened
    // itself).
    void setShowsMessages(bool shows) { m_showsMessages = shows; }

    void setCapture(Capture capture) { m_capture = std::move(capture); }
    // The window a save shows its message over when its screen is gone by its end.
    void setWindow(QWidget *window) { m_window = window; }

    // Opening: today's date for a new prescription, then the master data.
    void start();
    void setTodayDates();
    void loadMasterData();
    // Makes this new prescription a renewal of the stored prescription `sourceId`: the master
    // data are loaded again together with it, and its patient's name, age (which holds the
    // sex) and weight and every medicine line are taken over; the date stays today's and every
    // other field (the clinical readings among them) empty. Saving stores a new prescription.
    // A source that is gone leaves the form empty with an error message.
    void renewFrom(qint64 sourceId);
    // The fields a renewal takes over from its source.
    static const QList<Field> &renewedFields();
    // One text a line for each line of the draft whose medicine matches an allergy of the
    // patient ("Allergy noted: penicillin. Check Amoxicillin."), empty when none does. A
    // renewal shows them once it is loaded.
    QStringList allergyWarnings() const;

    // After a failed load: reads the master data (and the stored prescription) again.
    void loadAgain();

    // The choices after a conflict (conflictFound): the stored prescription read again in
    // place of what was typed; what was typed stored as a new prescription; or stored over
    // the other computer's change.
    void openTheirs();
    void saveMineAsNew();
    void replaceTheirs();

    // Whether a medicine may be added now (loaded, not saving).
    bool acceptsLines() const { return !m_isLoading && !m_isSaving; }
    void savePrescriptionDataAndExport();
    // A save waiting for its pause takes its pages now: the screen is about to go (the save
    // itself goes on).
    void captureNow();
    void clearForm();
    void showMsg(const QString &title, const QString &message, bool isSuccess,
                 const QList<DesignMessageAction> &actions = {});

signals:
    void loadingChanged(bool loading);
    void savingChanged(bool saving);
    // A message for the doctor.
    void messageRequested(const kavoru::ui::SessionMessage &message);
    // The end of a save: the PDF's path, or the failure shown.
    void saveSucceeded(const QString &pdfPath);
    void saveFailed(const kavoru::Failure &failure);
    // A save refused before anything was stored: the sheets do not print these fields (or
    // sheetcheck::kMedicineLines) whole. The message names them.
    void saveRefused(const QStringList &unprinted);
    // A save stored nothing: the opened prescription changed or went on another computer.
    void conflictFound(const kavoru::ui::SessionConflict &conflict);

private:
    void setLoading(bool loading);
    // A renewal's patient facts: the age of today from the birth year, the copies marked.
    void renewForPatient(const QString &sourceVisitDate);
    void warnOfAllergies();
    void setSaving(bool saving);
    // After the pause: takes the pages and checks them, then hands the save to a
    // PrescriptionSave, which stores the rows and writes the PDF. Pages that do not print
    // every value and line end the save there: nothing stored, no PDF, the fields named.
    void storeStep();
    void connectSave(PrescriptionSave *save);
    void finishSave(const QString &path, const PrintedPages &pages);
    void failSave(const Failure &failure);
    void showConflict(const db::RowConflict &conflict);
    void startSave();
    // The rows are stored, the PDF is not: `text` says so, `actions` offer to write it again.
    void failPdf(const Failure &failure, const QString &text, const PrescriptionSave::Request &retry);
    // Writes the PDF of the stored prescription again (from the message of failPdf).
    void retryPdf(qint64 id, const QString &patientName, const PrintedPages &pages);

    QString m_dbPath;
    std::optional<qint64> m_prescriptionId;
    // A new prescription stored by a save whose form was not cleared (its PDF failed).
    std::optional<qint64> m_storedId;
    std::optional<qint64> m_renewedFrom;
    // The opened prescription as last read or stored: what its next save is checked against.
    std::optional<PrescriptionVersion> m_loaded;
    // The last conflict, for replaceTheirs().
    std::optional<db::RowConflict> m_conflict;
    bool m_saveAsNew = false;
    int m_loadGeneration = 0; // a load that is no longer the latest is dropped
    bool m_foundStored = false;
    bool m_showsMessages = true;
    const DesignTraits &m_traits;
    Capture m_capture;
    QPointer<QWidget> m_window;

    bool m_isLoading = true;
    bool m_isSaving = false;
    QTimer *m_pause;
    std::optional<Failure> m_loadError;
    PrescriptionDraft *m_draft;
};

} // namespace kavoru::ui

Q_DECLARE_METATYPE(kavoru::ui::SessionMessage)
Q_DECLARE_METATYPE(kavoru::ui::SessionConflict)
