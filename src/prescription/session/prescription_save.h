#pragma once

#include "core/async.h"
#include "core/failure.h"
#include "core/medicine_line.h"
#include "core/printed_pages.h"
#include "core/prescription_fields.h"
#include "prescription/session/design_message.h"
#include "prescription/session/design_traits.h"
#include "data/prescription_store.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace kavoru::ui {

// One save of a prescription, from the rows to the PDF. It belongs to no screen: it holds the
// pages taken when the save began, so a save ends with its PDF and its message also when the
// doctor leaves the screen meanwhile. It reports its end with signals to whoever listens (the
// session of the screen); when nobody listens any more it shows the message over the window
// itself. The program waits for a running save before it closes (PendingWork).
class PrescriptionSave : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString dbPath;
        std::optional<qint64> prescriptionId;
        PrescriptionFields fields;
        QList<MedicineLine> lines;
        PatientLink patient; // who it is stored for
        QString patientName; // for the PDF's name, as typed
        PrintedPages pages;  // the pages taken; empty when that failed
        // With `prescriptionId`: the row as it was read, to be found as it was (an edit
        // checked against another computer's change); without, the row is written as it is.
        std::optional<PrescriptionVersion> loaded;
        // The design the pages were laid out on, stored with the row; none without.
        std::optional<int> design;
    };

    // Starts the save and returns at once; the save deletes itself when it has ended.
    static PrescriptionSave *start(Request request, const DesignTraits &traits, QWidget *window);
    // Writes the PDF of a prescription already stored under `request.prescriptionId` again
    // (after its PDF could not be written), from the pages taken at its save.
    static PrescriptionSave *startPdf(Request request, const DesignTraits &traits, QWidget *window);

    // The button of a message that writes the PDF of `request` again: `retry` when it is given,
    // otherwise a save of its own (startPdf) over `window`.
    static DesignMessageAction retryAction(const Request &request, const DesignTraits &traits, QWidget *window,
                                           std::function<void()> retry);

signals:
    // The rows are stored under `id`, now as `version` (a PDF may still fail).
    void stored(qint64 id, const kavoru::PrescriptionVersion &version);
    // Nothing was stored: another computer changed or deleted the prescription since it was
    // read.
    void conflicted(const kavoru::db::RowConflict &conflict);
    void succeeded(const QString &pdfPath, const kavoru::PrintedPages &pages);
    // Nothing was stored.
    void failed(const kavoru::Failure &failure);
    // The rows are stored but the PDF could not be written: `text` says so; `retry` (when it
    // has pages) writes it again.
    void pdfFailed(const kavoru::Failure &failure, const QString &text,
                   const kavoru::ui::PrescriptionSave::Request &retry);

private:
    PrescriptionSave(Request request, const DesignTraits &traits, QWidget *window);
    ~PrescriptionSave() override;

    // What the store step found: the row's id and how it now stands, or the conflict.
    struct Stored {
        qint64 id = 0;
        db::EditResult conflict;
        PrescriptionVersion version;
    };

    void storeStep();
    void conflict(const db::RowConflict &found);
    void savePdfToDesktop();
    void finish(const QString &pdfPath);
    void fail(const Failure &failure);
    // The rows are stored but the PDF could not be written: says so and offers to write it
    // again.
    void failPdf(const Failure &failure);
    // Whether the screen's session still listens for the end of the save.
    bool isListenedTo() const;

    Request m_request;
    // Set once the rows are stored: the prescription's id.
    std::optional<qint64> m_storedId;
    DesignTraits m_traits;
    QPointer<QWidget> m_window;
    PendingWork::Scope m_pending;
};

} // namespace kavoru::ui
