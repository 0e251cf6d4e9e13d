#include "widgets/csv_exchange.h"

#include "core/async.h"
#include "core/failure.h"
#include "core/log.h"
#include "core/translations.h"
#include "widgets/file_dialogs.h"

#include <QPointer>

#include <exception>

namespace kavoru::ui::csvexchange {
namespace {

void showError(QWidget *owner, const char *textKey, const QString &error)
{
    MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("error_title"),
                        i18n::tr(textKey) + QStringLiteral(": ") + error);
}

} // namespace

void exportFile(QWidget *owner, std::function<QByteArray()> read, const Texts &texts)
{
    struct Exported {
        QByteArray bytes;
        QString error;
    };
    auto fail = [owner, texts](const QString &error) {
        diagnostics::logError(texts.exportLogPrefix, error);
        showError(owner, texts.exportError, error);
    };
    runInBackground(
        owner,
        [read = std::move(read)]() -> Exported {
            try {
                return {read(), {}};
            } catch (const DbError &e) {
                return {{}, e.message()};
            } catch (const std::exception &e) {
                return {{}, QString::fromUtf8(e.what())};
            }
        },
        [owner, texts, fail](const Exported &exported) {
            if (!exported.error.isEmpty()) {
                fail(exported.error);
                return;
            }
            filedialogs::saveFile(
                owner, i18n::tr(texts.exportDialogTitle), texts.fileName, {QStringLiteral("csv")},
                [owner, texts, fail, bytes = exported.bytes](const QString &target) {
                    if (target.isEmpty())
                        return;
                    runInBackground(
                        owner, [target, bytes] { return writeExportFile(target, bytes); },
                        [owner, texts, fail, target](const QString &error) {
                            if (!error.isEmpty()) {
                                fail(error);
                                return;
                            }
                            MessageDialog::show(owner, texts.successKind, i18n::tr("success_title"),
                                                i18n::tr(texts.exportSuccess) + QLatin1Char('\n') + target);
                        });
                });
        });
}

void importFile(QWidget *owner, std::function<ImportOutcome(const QString &source)> store,
                const Texts &texts, std::function<void()> reload)
{
    filedialogs::openFile(
        owner, i18n::tr(texts.importDialogTitle), {QStringLiteral("csv")},
        [owner, store = std::move(store), texts, reload = std::move(reload)](const QString &source) {
            if (source.isEmpty())
                return;
            runInBackground(
                owner, [store, source] { return store(source); },
                [owner, texts, reload](const ImportOutcome &outcome) {
                    switch (outcome.kind) {
                    case ImportOutcome::Kind::EmptyFile:
                        MessageDialog::show(owner, MessageDialog::Kind::Error, i18n::tr("error_title"),
                                            i18n::tr("import_empty_file_error"));
                        break;
                    case ImportOutcome::Kind::Failed:
                        diagnostics::logError(texts.importLogPrefix, outcome.error);
                        // Rows before a failing record were kept: show them.
                        if (outcome.imported > 0)
                            reload();
                        showError(owner, texts.importError, outcome.error);
                        break;
                    case ImportOutcome::Kind::Imported:
                        reload();
                        MessageDialog::show(owner, texts.successKind, i18n::tr("success_title"),
                                            i18n::tr(texts.importSuccess)
                                                + QStringLiteral(" (%1)").arg(outcome.imported));
                        break;
                    }
                });
        });
}

} // namespace kavoru::ui::csvexchange
