#pragma once

#include "core/csv_files.h"
#include "widgets/message_dialog.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace kavoru::ui::csvexchange {

// The texts and log prefixes of one list screen's CSV export and import.
struct Texts {
    const char *exportDialogTitle; // translation keys
    const char *exportSuccess;
    const char *exportError;
    const char *importDialogTitle;
    const char *importSuccess;
    const char *importError;
    QString fileName; // suggested for the export
    QString exportLogPrefix;
    QString importLogPrefix;
    MessageDialog::Kind successKind = MessageDialog::Kind::Success;
};

// The user's text of what an import did (all kinds but Failed): the count and the skipped
// lines with their reasons (the first ten of them), or why nothing was imported.
QString importOutcomeText(const ImportOutcome &outcome, const char *successKey);
QString skippedLinesText(const QList<SkippedLine> &skipped);

// Reads the file's bytes with `read` off the UI thread (it may throw), asks for the target
// through the save dialog, writes it off the UI thread and says how it went.
void exportFile(QWidget *owner, std::function<QByteArray()> read, const Texts &texts);

// Asks for a CSV file, stores it with `store` off the UI thread and says how it went; when
// rows were stored (also before a failing record) `reload` shows them.
void importFile(QWidget *owner, std::function<ImportOutcome(const QString &source)> store, const Texts &texts,
                std::function<void()> reload);

} // namespace kavoru::ui::csvexchange
