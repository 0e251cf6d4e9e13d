#pragma once

#include "core/failure.h"
#include "core/printed_pages.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kavoru::ui {

class PrescriptionDesignScreen;

// A stored prescription printed again or its PDF written again, without storing anything: the
// page of the design it was printed on (DesignRegistry::storedDesign: the chosen design for
// a prescription without one) is made for it once that design is read, and laid out off
// screen (never shown), and the pages its save would write are captured from it by the save's
// own capture. The reprint owns that page and deletes itself when it has ended.
class PrescriptionReprint : public QObject
{
    Q_OBJECT
public:
    enum class Output {
        Print, // the system's print dialog (printing::printWithDialog, with its test seam)
        Pdf,   // a new PDF in the prescriptions folder, named as a save names it
    };

    // How it ended: `printed` for a print sent to the printer, `pdfPath` for a PDF written,
    // `failure` when it failed (already logged); all empty when the print dialog was
    // cancelled. `pages` are the captured pages (empty when the layout failed).
    struct Outcome {
        bool printed = false;
        QString pdfPath;
        std::optional<Failure> failure;
        PrintedPages pages;
    };
    using Done = std::function<void(const Outcome &outcome)>;

    // Starts the reprint of prescription `id` of the clinic at `dbPath` and returns at once.
    // Dialogs (the print dialog) open over `parent`; the off-screen page takes the size of
    // `parent`'s window, as the page of a save has. `done` runs on the UI thread while `parent`
    // exists.
    static PrescriptionReprint *start(QWidget *parent, const QString &dbPath, qint64 id, Output output, Done done);

    // The same with the user's answer shown: a success message (with the PDF's buttons) or the
    // failure, nothing for a cancelled print.
    static PrescriptionReprint *startWithMessages(QWidget *parent, const QString &dbPath, qint64 id, Output output);

    // The off-screen page; null until the prescription's design is read.
    PrescriptionDesignScreen *page() const { return m_page; }

private:
    PrescriptionReprint(QWidget *parent, const QString &dbPath, qint64 id, Output output, Done done);
    ~PrescriptionReprint() override;

private:
    // Makes the page on `printedOn` (see DesignRegistry::storedDesign) and waits for it.
    void openPage(std::optional<int> printedOn);
    // One load the page waited for has ended.
    void pageReady();

    void waitUntilReady();
    void capture();
    void writePdf(const PrintedPages &pages, const QString &patientName);
    void finish(Outcome outcome);

    QPointer<QWidget> m_parent;
    QString m_dbPath;
    qint64 m_id = 0;
    Output m_output;
    Done m_done;
    PrescriptionDesignScreen *m_page = nullptr;
    int m_waiting = 0; // loads the page still waits for
    bool m_ended = false;
};

} // namespace kavoru::ui
