/*
 * Runs a list screen's CSV export and import as chains of callbacks, and words their results. File
 * work goes through runInBackground(), while dialogs and the reload happen in the callbacks
 * between and after. An export reads, asks for a target, then writes; an import asks for a source,
 * stores, then reports by the kind of its ImportOutcome. The closures hold their own copies of the
 * texts and functions, since they outlive the call that started them.
 */
#include "widgets/csv_exchange.h"

#include "core/async.h"
#include "core/failure.h"
#include "core/translations.h"
#include "widgets/file_dialogs.h"

namespace kavoru::ui::csvexchange {
namespace {

// The message is the translated text, a colon and the cause; `more` follows directly, so it has to
// bring its own leading line break.
void showError(QWidget *owner, const char *textKey, const Failure &failure, const QString &more = {})
{
    MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("error_title"),
                        i18n::tr(textKey) + QStringLiteral(": ") + failure.messageWithDetails() + more);
}

QString number(int value)
{
    return i18n::isolate(QString::number(value));
}

// Each reason has its own sentence with the line's number; too few fields also tells how many were
// found and how many expected. The switch has no default, and the empty text after it covers a
// value outside the enumerators.
QString skippedLineText(const SkippedLine &skipped)
{
    switch (skipped.reason) {
    case SkippedLine::Reason::TooFewFields:
        return i18n::tr("import_skip_too_few_fields")
            .arg(number(skipped.line), number(skipped.fields), number(skipped.expected));
    case SkippedLine::Reason::UnclosedQuote:
        return i18n::tr("import_skip_unclosed_quote").arg(number(skipped.line));
    case SkippedLine::Reason::NoName:
        return i18n::tr("import_skip_no_name").arg(number(skipped.line));
    }
    return {};
}

} // namespace

// Lists at most ten lines but counts them all: with 12 skipped, the heading says 12, ten reasons
// follow and the last line tells of 2 more. With exactly ten, that last line is left out.
QString skippedLinesText(const QList<SkippedLine> &skipped)
{
    if (skipped.isEmpty())
        return {};
    constexpr int kListed = 10;
    QString text = i18n::tr("import_skipped_lines").arg(number(int(skipped.size())));
    for (qsizetype i = 0; i < skipped.size() && i < kListed; ++i)
        text += QLatin1Char('\n') + skippedLineText(skipped.at(i));
    if (skipped.size() > kListed)
        text += QLatin1Char('\n') + i18n::tr("import_skipped_more").arg(number(int(skipped.size()) - kListed));
    return text;
}

// Five imported rows give the success text followed by " (5)", then the skipped lines if there are
// any. A failed import yields an empty text, because importFile() words that case itself from the
// failure's cause.
QString importOutcomeText(const ImportOutcome &outcome, const char *successKey)
{
    switch (outcome.kind) {
    case ImportOutcome::Kind::Imported: {
        QString text = i18n::tr(successKey) + QStringLiteral(" (%1)").arg(outcome.imported);
        if (!outcome.skipped.isEmpty())
            text += QLatin1Char('\n') + skippedLinesText(outcome.skipped);
        return text;
    }
    case ImportOutcome::Kind::EmptyFile:
        return i18n::tr("import_empty_file_error");
    case ImportOutcome::Kind::WrongHeader:
        return i18n::tr("import_wrong_header")
            .arg(i18n::isolateLeftToRight(outcome.columns.join(QStringLiteral(", "))));
    case ImportOutcome::Kind::NoUsableRow:
        return i18n::tr("import_no_usable_row") + QLatin1Char('\n') + skippedLinesText(outcome.skipped);
    case ImportOutcome::Kind::Failed:
        break;
    }
    return {};
}

namespace { } // namespace

// The bytes are read before the target is asked for, so a failed read is reported without the user
// having picked a file. The same `fail` serves both the read and the write.
void exportFile(QWidget *owner, std::function<QByteArray()> read, const Texts &texts)
{
    auto fail = [owner, texts](const Failure &failure) {
        logFailure(texts.exportLogPrefix, failure);
        showError(owner, texts.exportError, failure);
    };
    runInBackground(
        owner, std::move(read),
        [owner, texts, fail](const QByteArray &bytes) {
            filedialogs::saveFile(owner, i18n::tr(texts.exportDialogTitle), texts.fileName, {QStringLiteral("csv")},
                                  [owner, texts, fail, bytes](const QString &target) {
                                      // No target chosen: the export ends silently and the bytes
                                      // are dropped.
                                      if (target.isEmpty())
                                          return;
                                      runInBackground(
                                          owner, [target, bytes] { writeExportFile(target, bytes); },
                                          [owner, texts, target] {
                                              MessageDialog::show(owner, texts.successKind, i18n::tr("success_title"),
                                                                  i18n::tr(texts.exportSuccess) + QLatin1Char('\n')
                                                                      + target);
                                          },
                                          fail);
                                  });
        },
        fail);
}

// Failures arrive in two ways: one thrown by `store` goes to `fail`, while one returned as
// Kind::Failed can also carry the rows stored before it and the lines skipped.
void importFile(QWidget *owner, std::function<ImportOutcome(const QString &source)> store, const Texts &texts,
                std::function<void()> reload)
{
    filedialogs::openFile(
        owner, i18n::tr(texts.importDialogTitle), {QStringLiteral("csv")},
        [owner, store = std::move(store), texts, reload = std::move(reload)](const QString &source) {
            // No source chosen: nothing is stored and no message appears.
            if (source.isEmpty())
                return;
            const auto fail = [owner, texts](const Failure &failure) {
                logFailure(texts.importLogPrefix, failure);
                showError(owner, texts.importError, failure);
            };
            runInBackground(
                owner, [store, source] { return store(source); },
                [owner, texts, reload](const ImportOutcome &outcome) {
                    // In the first three kinds nothing was imported, so the list is not reloaded
                    // and the outcome's text is shown as an error.
                    switch (outcome.kind) {
                    case ImportOutcome::Kind::EmptyFile:
                    case ImportOutcome::Kind::WrongHeader:
                    case ImportOutcome::Kind::NoUsableRow:
                        MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("error_title"),
                                            importOutcomeText(outcome, texts.importSuccess));
                        break;
                    case ImportOutcome::Kind::Failed: {
                        // Rows before a failing record were kept: show them.
                        if (outcome.imported > 0)
                            reload();
                        logFailure(texts.importLogPrefix, outcome.failure);
                        QString more;
                        // What was kept is told after the cause: with 40 rows stored and 2 lines
                        // skipped, the error is followed by the success text with " (40)" and then
                        // by the skipped lines.
                        if (outcome.imported > 0)
                            more += QLatin1Char('\n') + i18n::tr(texts.importSuccess)
                                    + QStringLiteral(" (%1)").arg(outcome.imported);
                        if (!outcome.skipped.isEmpty())
                            more += QLatin1Char('\n') + skippedLinesText(outcome.skipped);
                        showError(owner, texts.importError, outcome.failure, more);
                        break;
                    }
                    case ImportOutcome::Kind::Imported:
                        reload();
                        // Some lines left out: not a plain success.
                        MessageDialog::show(
                            owner, outcome.skipped.isEmpty() ? texts.successKind : MessageDialog::Kind::Info,
                            i18n::tr(outcome.skipped.isEmpty() ? "success_title" : "import_partial_title"),
                            importOutcomeText(outcome, texts.importSuccess));
                        break;
                    }
                },
                fail);
        });
}

} // namespace kavoru::ui::csvexchange
