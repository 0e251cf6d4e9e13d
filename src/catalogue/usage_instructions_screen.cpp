/*
 * Holds the clinic's usage instructions in memory and searches them there, without going back to
 * the database for each typed letter. A load reads the rows on a background thread and replaces
 * the page's copy on the UI thread, unless a newer load has started by then. Adding, editing and
 * deleting pass copies of their values to CatalogueStore. An edit is checked against the row as it
 * was loaded; on a conflict the user's choice leads to an insert, a reopened dialog or another
 * checked save.
 */
#include "catalogue/usage_instructions_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "data/catalogue_store.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/conflict_dialog.h"
#include "widgets/theme.h"

#include <QLineEdit>
#include <QPushButton>

namespace kavoru::ui {

namespace {

// Two lists that belong together by position: lowerTexts at 3 is the lower-cased text of rows at
// 3. They must keep the same length and order, since the filter looks up one by the row number of
// the other.
struct InstructionsLoad {
    QVector<UsageInstructionsScreen::Instruction> rows;
    QVector<QString> lowerTexts;
};

// Runs on the I/O pool, so it works on the path and its own result and touches no member.
// Lower-casing here keeps that cost off the UI thread.
InstructionsLoad readInstructions(const QString &dbPath)
{
    InstructionsLoad result;
    const QList<UsageInstruction> rows = CatalogueStore::loadUsageInstructions(dbPath);
    result.rows.reserve(rows.size());
    result.lowerTexts.reserve(rows.size());
    for (const UsageInstruction &row : rows) {
        result.lowerTexts.append(row.text.toLower());
        result.rows.append(row);
    }
    return result;
}

} // namespace

UsageInstructionsScreen::UsageInstructionsScreen(const QString &dbPath, QWidget *parent)
    : CardListPage(dbPath,
                   Texts{KV_TR_KEY("usage_instructions_title"), KV_TR_KEY("delete_selected_instructions"),
                         KV_TR_KEY("search_instruction_placeholder"), KV_TR_KEY("select_all_instructions"),
                         KV_TR_KEY("no_instructions_found"), KV_TR_KEY("bulk_delete_instruction_title"),
                         KV_TR_KEY("bulk_delete_instruction_msg")},
                   CardStyle::catalogue(QStringLiteral("integration_instructions"), false), editAndDeleteButtons(),
                   parent)
{
    setObjectName(QStringLiteral("usageInstructionsScreen"));
    m_add = addHeaderButton(KV_TR_KEY("add_new_instruction_btn"), QStringLiteral("add"), Qt::white, "primary",
                            QStringLiteral("addButton"));
    connect(m_add, &QPushButton::clicked, this, [this] { showInstructionDialog(std::nullopt); });
    loadInstructions();
}

// An empty search box gives an empty function, which stands for no filter. Otherwise the typed
// text is lower-cased to match m_lowerTexts: "TWICE" becomes "twice" and finds "Take twice daily".
// It is not trimmed, so a typed space has to match too.
std::function<bool(int)> UsageInstructionsScreen::makeFilter() const
{
    const QString needle = searchBox()->text().toLower();
    if (needle.isEmpty())
        return {};
    return [this, needle](int row) { return m_lowerTexts.at(row).contains(needle); };
}

void UsageInstructionsScreen::loadInstructions()
{
    // The ticket tells overlapping loads apart. If load 1 is still reading when load 2 starts, the
    // rows of load 1 are dropped whenever they arrive, and its failure is reported with its own
    // ticket.
    const int ticket = startLoading();
    runInBackground(
        this, [path = dbPath()] { return readInstructions(path); },
        [this, ticket](const InstructionsLoad &result) {
            if (!isLatestLoad(ticket))
                return; // a newer load is on its way
            // Both lists are replaced before rowsReplaced(), so that the page never filters new
            // rows by old texts.
            m_rows = result.rows;
            m_lowerTexts = result.lowerTexts;
            rowsReplaced();
        },
        [this, ticket](const Failure &failure) {
            loadFailed(ticket, QStringLiteral("Error loading usage instructions: "), failure);
        });
}

void UsageInstructionsScreen::deleteInstructions(const QList<qint64> &ids)
{
    deleteAndReload([path = dbPath(), ids] { CatalogueStore::deleteUsageInstructions(path, ids); },
                    QStringLiteral("Error deleting usage instructions: "));
}

void UsageInstructionsScreen::showInstructionDialog(const std::optional<Instruction> &existingInstruction)
{
    auto *dialog = new CardEditDialog(this, i18n::tr(existingInstruction ? "edit_instruction" : "add_new_instruction"),
                                      i18n::tr("save_btn"), 440);
    auto *box = new QLineEdit;
    box->setObjectName(QStringLiteral("instructionBox"));
    box->setPlaceholderText(i18n::tr("instruction_placeholder"));
    if (existingInstruction)
        box->setText(existingInstruction->text);
    dialog->addField(i18n::tr("instruction_name_label"), box);

    connect(dialog, &CardEditDialog::saveRequested, this, [this, dialog, box, existingInstruction] {
        // Text of spaces alone is trimmed to nothing and the request is ignored, with no message.
        const QString text = box->text().trimmed();
        if (text.isEmpty())
            return;
        if (existingInstruction) {
            // The row as it was when the dialog opened, which is the version the save compares
            // with. The text is not passed, because the method reads the box itself.
            saveInstructionEdit(dialog, box, *existingInstruction);
            return;
        }
        saveFromDialog(
            dialog, [path = dbPath(), text] { CatalogueStore::addUsageInstruction(path, text); },
            QStringLiteral("Error saving usage instruction: "));
    });
    dialog->open();
    box->setFocus();
}

void UsageInstructionsScreen::saveInstructionEdit(CardEditDialog *dialog, QLineEdit *box, const Instruction &loaded)
{
    // Read anew on every call: the choice to replace the other version calls this method again,
    // and then saves what the box holds at that moment.
    const QString text = box->text().trimmed();
    if (text.isEmpty())
        return;
    auto conflict = std::make_shared<db::EditResult>();
    saveCheckedFromDialog(
        dialog,
        [path = dbPath(), loaded, text, conflict] {
            *conflict = CatalogueStore::updateUsageInstruction(path, loaded, text);
            // No value means the text was stored; a value is the conflict and sends control to the
            // last handler, where it can be dereferenced.
            return !conflict->has_value();
        },
        QStringLiteral("Error saving usage instruction: "),
        [this, dialog, box, loaded, text, conflict] {
            const db::RowConflict &c = **conflict;
            const bool deleted = c.kind == db::RowConflict::Kind::Deleted;
            const Instruction theirs = CatalogueStore::usageInstructionOf(loaded.id, c.theirs);
            ConflictChoices choices;
            // Inserts the text captured when this save began, as a separate row, and leaves the
            // other version alone.
            choices.saveAsNew = [this, dialog, text] {
                saveFromDialog(
                    dialog, [path = dbPath(), text] { CatalogueStore::addUsageInstruction(path, text); },
                    QStringLiteral("Error saving usage instruction: "));
            };
            if (!deleted) {
                choices.openTheirs = [this, dialog, theirs] {
                    // Closes the current form first, giving up its text, before a new one opens on
                    // their version.
                    dialog->reject();
                    showInstructionDialog(theirs);
                };
                // Their version becomes the loaded one, so yet another change from elsewhere
                // raises a conflict again.
                choices.replaceTheirs = [this, dialog, box, theirs] { saveInstructionEdit(dialog, box, theirs); };
            }
            showConflict(dialog, deleted, c.changedAt, {{i18n::tr("instruction_name_label"), theirs.text, text}},
                         choices);
        });
}

} // namespace kavoru::ui
