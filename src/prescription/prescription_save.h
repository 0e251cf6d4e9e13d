#pragma once

#include "core/async.h"
#include "core/failure.h"
#include "core/medicine_line.h"
#include "prescription/design_traits.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace kavoru::ui {

class PrescriptionWorkflow;

// One save of a prescription, from the rows to the PDF and the message. It belongs to no
// screen: it holds the page images captured from the sheet when the save began, so a save
// ends with its PDF and its message also when the doctor leaves the screen meanwhile. While
// the screen's workflow lives, the workflow reports the end (the screen's message, clearing
// the form); once it is gone the save shows the message over the window itself. The program
// waits for a running save before it closes (PendingWork).
class PrescriptionSave : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString dbPath;
        std::optional<qint64> prescriptionId;
        QHash<QString, QString> fields; // the held fields, by column
        QList<MedicineLine> lines;
        QString patientName;            // for the PDF's name, as typed
        QList<QImage> pages;            // the captured sheets; empty when the capture failed
    };

    // Starts the save and returns at once; the save deletes itself when it has ended.
    static PrescriptionSave *start(Request request, const DesignTraits &traits,
                                   PrescriptionWorkflow *workflow, QWidget *window);
    // Writes the PDF of a prescription already stored under `request.prescriptionId` again
    // (after its PDF could not be written), from the pages captured at its save.
    static PrescriptionSave *startPdf(Request request, const DesignTraits &traits,
                                      PrescriptionWorkflow *workflow, QWidget *window);

private:
    PrescriptionSave(Request request, const DesignTraits &traits, PrescriptionWorkflow *workflow,
                     QWidget *window);
    ~PrescriptionSave() override;

    void storeStep();
    void savePdfToDesktop();
    void finish(const QString &pdfPath);
    void fail(const Failure &failure);
    // The rows are stored but the PDF could not be written: says so and offers to write it
    // again.
    void failPdf(const Failure &failure);

    Request m_request;
    // Set once the rows are stored: the prescription's id.
    std::optional<qint64> m_storedId;
    DesignTraits m_traits;
    QPointer<PrescriptionWorkflow> m_workflow;
    QPointer<QWidget> m_window;
    PendingWork::Scope m_pending;
};

} // namespace kavoru::ui
