#include "widgets/csv_exchange.h"

#include "core/async.h"
#include "core/failure.h"
#include "core/translations.h"
#include "widgets/file_dialogs.h"

namespace kavoru::ui::csvexchange {
namespace {

void showError(QWidget *owner, const char *textKey, const Failure &failure)
{
    MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("error_title"),
                        i18n::tr(textKey) + QStringLiteral(": ") + failure.messageWithDetails());
}

} // namespace

void exportFile(QWidget *owner, std::function<QByteArray()> read, const Texts &texts)
{
    auto fail = [owner, texts](const Failure &failure) {
        logFailure(texts.exportLogPrefix, failure);
        showError(owner, texts.exportError, failure);
    };
    runInBackground(
        owner, std::move(read),
        [owner, texts, fail](const QByteArray &bytes) {
            filedialogs::saveFile(
                owner, i18n::tr(texts.exportDialogTitle), texts.fileName, {QStringLiteral("csv")},
                [owner, texts, fail, bytes](const QString &target) {
                    if (target.isEmpty())
                        return;
                    runInBackground(
                        owner, [target, bytes] { writeExportFile(target, bytes); },
                        [owner, texts, target] {
                            MessageDialog::show(owner, texts.successKind, i18n::tr("success_title"),
                                                i18n::tr(texts.exportSuccess) + QLatin1Char('\n') + target);
                        },
                        fail);
                });
        },
        fail);
}

void importFile(QWidget *owner, std::function<ImportOutcome(const QString &source)> store,
                const Texts &texts, std::function<void()> reload)
{
    filedialogs::openFile(
        owner, i18n::tr(texts.importDialogTitle), {QStringLiteral("csv")},
        [owner, store = std::move(store), texts, reload = std::move(reload)](const QString &source) {
            if (source.isEmpty())
                return;
            const auto fail = [owner, texts](const Failure &failure) {
                logFailure(texts.importLogPrefix, failure);
                showError(owner, texts.importError, failure);
            };
            runInBackground(
                owner, [store, source] { return store(source); },
                [owner, texts, reload, fail](const ImportOutcome &outcome) {
                    switch (outcome.kind) {
                    case ImportOutcome::Kind::EmptyFile:
                        MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("error_title"),
                                            i18n::tr("import_empty_file_error"));
                        break;
                    case ImportOutcome::Kind::Failed:
                        // Rows before a failing record were kept: show them.
                        if (outcome.imported > 0)
                            reload();
                        fail(outcome.failure);
                        break;
                    case ImportOutcome::Kind::Imported:
                        reload();
                        MessageDialog::show(owner, texts.successKind, i18n::tr("success_title"),
                                            i18n::tr(texts.importSuccess)
                                                + QStringLiteral(" (%1)").arg(outcome.imported));
                        break;
                    }
                },
                fail);
        });
}

} // namespace kavoru::ui::csvexchange
