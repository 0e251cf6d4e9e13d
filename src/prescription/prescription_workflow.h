#pragma once

#include "core/failure.h"
#include "core/medicine_line.h"
#include "prescription/design_traits.h"
#include "data/prescription_store.h"
#include "prescription/design_message.h"
#include "prescription/sheet_check.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace kavoru::ui {

// The workflow every prescription design shares: the held fields and the medicine lines of
// the prescription being written, the master data, loading a saved prescription, adding and
// removing lines, saving with the PDF export, clearing and the messages. A design contributes
// its sheet (which binds its boxes to the fields and draws the lines) and its traits.
class PrescriptionWorkflow : public QObject
{
    Q_OBJECT
public:
    // Renders the design's captured regions for the PDF, one image a page (on the UI thread),
    // and tells what they do not print.
    using Capture = std::function<CapturedSheets()>;

    PrescriptionWorkflow(QWidget *screen, const QString &dbPath,
                         std::optional<qint64> prescriptionId, const DesignTraits &traits);
    ~PrescriptionWorkflow() override;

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
    // Off: the workflow shows no message of its own (a page laid out off screen reports what
    // happened itself).
    void setShowsMessages(bool shows) { m_showsMessages = shows; }
    bool isSaving() const { return m_isSaving; }

    const HeaderValues &header() const { return m_header; }
    const Catalogue &catalogue() const { return m_catalogue; }
    const QList<MedicineLine> &lines() const { return m_lines; }

    // The text of a held field (a column of `prescriptions`).
    QString field(const QString &column) const;
    void setField(const QString &column, const QString &value);
    // Keeps a box and the field in step both ways; several boxes may show one field.
    void bindField(QLineEdit *box, const QString &column);
    void bindField(QPlainTextEdit *box, const QString &column);

    void setCapture(Capture capture) { m_capture = std::move(capture); }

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
    static const QStringList &renewedFields();
    void showAddMedicineDialog();
    void addLine(const MedicineLine &line);
    void removeLine(int index);
    void savePrescriptionDataAndExport();
    // A save waiting for its pause takes its pictures of the sheet now: the screen is about
    // to go (the save itself goes on).
    void captureNow();
    void clearForm();
    void showMsg(const QString &title, const QString &message, bool isSuccess,
                 const QList<DesignMessageAction> &actions = {});

signals:
    void loadingChanged(bool loading);
    void savingChanged(bool saving);
    void headerChanged();
    void linesChanged();
    void fieldChanged(const QString &column, const QString &value);
    // After the success message of a save of an opened prescription was closed.
    void closeRequested();
    // The end of a save: the PDF's path, or the failure shown.
    void saveSucceeded(const QString &pdfPath);
    void saveFailed(const kavoru::Failure &failure);
    // A save refused before anything was stored: the sheets do not print these fields
    // (columns, or sheetcheck::kMedicineLines) whole. The message names them.
    void saveRefused(const QStringList &unprinted);

private:
    friend class PrescriptionSave;

    void setLoading(bool loading);
    void setSaving(bool saving);
    // After the pause: captures the sheet and checks it, then hands the save to a
    // PrescriptionSave, which stores the rows and writes the PDF. A sheet that does not print
    // every value and line ends the save there: nothing stored, no PDF, the fields named.
    void storeStep();
    void finishSave(const QString &path, const QList<QImage> &pages);
    void failSave(const Failure &failure);
    // The rows of a new prescription are stored under `id`: saving it again updates them.
    void rememberStoredId(qint64 id);
    // The rows are stored, the PDF is not: `text` says so, `actions` offer to write it again.
    void failPdf(const Failure &failure, const QString &text, const QList<DesignMessageAction> &actions);
    // Writes the PDF of the stored prescription again (from the message of failPdf).
    void retryPdf(qint64 id, const QString &patientName, const QList<QImage> &pages);

    QPointer<QWidget> m_screen;
    QString m_dbPath;
    std::optional<qint64> m_prescriptionId;
    // A new prescription stored by a save whose form was not cleared (its PDF failed).
    std::optional<qint64> m_storedId;
    std::optional<qint64> m_renewedFrom;
    int m_loadGeneration = 0; // a load that is no longer the latest is dropped
    bool m_foundStored = false;
    bool m_showsMessages = true;
    const DesignTraits &m_traits;
    Capture m_capture;

    bool m_isLoading = true;
    bool m_isSaving = false;
    QTimer *m_pause;
    std::optional<Failure> m_loadError;
    HeaderValues m_header;
    Catalogue m_catalogue;
    QHash<QString, QString> m_fields;
    QList<MedicineLine> m_lines;
};

} // namespace kavoru::ui
