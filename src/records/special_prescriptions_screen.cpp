/*
 * Lists the bookmarked prescriptions as cards, searched by title and by patient name, and lets
 * each be renamed, opened, renewed, reprinted or removed. Typing in a box leads to applyFilters(),
 * query() collects both texts, and reader() turns them into the store calls that fetch the rows.
 * Card actions arrive in cardAction() or editRow(); pages they open are handed out through
 * pageOpened, and closing one loads the list again. A rename runs in the background and compares
 * against the bookmark as it was loaded, so a change made elsewhere meanwhile ends in a choice
 * instead of being overwritten.
 */
#include "records/special_prescriptions_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "records/prescriptions_list_screen.h"
#include "records/record_widgets.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/conflict_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/theme.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

namespace kavoru::ui {

namespace {

// The actions of a card with their shortcut keys. Opening answers to both Return and Enter, since
// Qt reports the main key and the keypad's key separately.
QList<CardButton> bookmarkButtons()
{
    return {
        {QString(CardListPage::kEditAction),
         QStringLiteral("edit"),
         colors::amber,
         KV_TR_KEY("rename_tooltip"),
         nullptr,
         {Qt::Key_F2}},
        {QString(SpecialPrescriptionsScreen::kRenewAction),
         QStringLiteral("refresh"),
         colors::amber,
         KV_TR_KEY("renew_tooltip"),
         nullptr,
         {Qt::Key_R}},
        {QString(SpecialPrescriptionsScreen::kReprintAction),
         QStringLiteral("print"),
         colors::amber,
         KV_TR_KEY("reprint_tooltip"),
         nullptr,
         {Qt::Key_P}},
        {QString(SpecialPrescriptionsScreen::kOpenAction),
         QStringLiteral("visibility"),
         colors::amber,
         KV_TR_KEY("open_prescription_tooltip"),
         KV_TR_KEY("open_btn"),
         {Qt::Key_Return, Qt::Key_Enter}},
        {QString(SpecialPrescriptionsScreen::kRemoveAction),
         QStringLiteral("delete"),
         colors::removeGreen,
         KV_TR_KEY("remove_from_special_tooltip"),
         nullptr,
         {Qt::Key_Delete}},
    };
}

CardStyle bookmarkStyle()
{
    CardStyle style = CardStyle::catalogue(QStringLiteral("star"), true);
    style.badgeColor = colors::amber;
    style.titleColor = colors::amber;
    // Cards cannot be ticked, so removal handles one bookmark at a time, through the card's own
    // button.
    style.checkable = false;
    style.titlePointSizeDelta = 3;
    // The second line starts with the patient's name: a link to their history.
    style.nameLink = {QString(SpecialPrescriptionsScreen::kHistoryAction),
                      QStringLiteral("person"),
                      colors::amber,
                      KV_TR_KEY("patient_history_tooltip"),
                      nullptr,
                      {Qt::Key_H}};
    style.nameOnSubtitle = true;
    return style;
}

// Rows are identified by the bookmark's own id, which is also what removal uses. The original
// prescription's id serves to open, renew and reprint, and must not be mixed up with it.
qint64 keyOf(const SpecialEntry &entry)
{
    return entry.specialId;
}

} // namespace

// Adds the patient box and the error bar to the shared list page, then starts the first load.
SpecialPrescriptionsScreen::SpecialPrescriptionsScreen(const QString &dbPath, QWidget *parent)
    : SpecialsPage(dbPath,
                   Texts{KV_TR_KEY("special_prescriptions_title"), nullptr,
                         KV_TR_KEY("search_special_title_placeholder"), nullptr,
                         KV_TR_KEY("no_special_prescriptions_found"), nullptr, nullptr},
                   bookmarkStyle(), bookmarkButtons(), parent, keyOf, QStringLiteral("Error loading the bookmarks: "))
{
    setObjectName(QStringLiteral("specialPrescriptionsScreen"));
    setStyleTone(header()->titleLabel(), "amber");

    // The shared search box searches the titles; the patient box comes beside it.
    searchBox()->setObjectName(QStringLiteral("titleSearchBox"));
    // value(0) gives null when the box has no action, so a search box without a symbol is left as
    // it is.
    if (QAction *titleSymbol = searchBox()->actions().value(0))
        titleSymbol->setIcon(icon(QStringLiteral("search"), colors::amber, 20));
    setStyleTone(searchBox(), "amber");
    m_patientSearch = new QLineEdit(this);
    m_patientSearch->setObjectName(QStringLiteral("patientSearchBox"));
    QAction *patientSymbol =
        m_patientSearch->addAction(icon(QStringLiteral("person"), colors::grey, 20), QLineEdit::LeadingPosition);
    setStyleTone(m_patientSearch, "amber");
    addSearchWidget(m_patientSearch, 1);
    connect(m_patientSearch, &QLineEdit::textChanged, this, [this] { applyFilters(); });
    // One text serves as the placeholder, the accessible name and the symbol's text, so the three
    // always agree.
    i18n::bind(m_patientSearch, [this, patientSymbol] {
        const QString text = i18n::tr("search_patient_name_placeholder");
        m_patientSearch->setPlaceholderText(text);
        m_patientSearch->setAccessibleName(text);
        patientSymbol->setText(text);
    });

    // The error bar of a failed rename, above the search bar.
    m_errorBar = new QLabel(this);
    // Markup of its own around texts that are escaped (showError).
    m_errorBar->setTextFormat(Qt::RichText);
    m_errorBar->setObjectName(QStringLiteral("errorBar"));
    m_errorBar->setWordWrap(true);
    setStyleClass(m_errorBar, "errorBar");
    m_errorBar->hide();
    // Position 1 puts the bar right after the layout's first item. It starts hidden and appears
    // only through showError().
    if (auto *column = qobject_cast<QBoxLayout *>(layout()))
        column->insertWidget(1, m_errorBar);

    // The load comes last because query() reads m_patientSearch, which has to exist by then.
    loadSpecialPrescriptions();
}

// The accessible name is returned because the label's own text holds markup. isVisibleTo(this)
// asks whether the bar would show within this screen, so the answer is right even while the screen
// itself is hidden.
QString SpecialPrescriptionsScreen::errorText() const
{
    return m_errorBar->isVisibleTo(this) ? m_errorBar->accessibleName() : QString();
}

QString SpecialPrescriptionsScreen::cardTitle(int row) const
{
    const SpecialEntry *e = rowAt(row);
    if (!e)
        return {};
    // Only a null title gets the substitute text; an empty but non-null one is shown empty.
    return e->title.isNull() ? i18n::tr("nameless_prescription") : e->title;
}

QString SpecialPrescriptionsScreen::cardSubtitle(int row) const
{
    const SpecialEntry *e = rowAt(row);
    if (!e)
        return {};
    // For a patient "Sara" and the date "2024-05-01" the line reads "label: Sara | label:
    // 2024-05-01" with translated labels. A null name becomes the text for a deleted original, and
    // a null date becomes "-".
    return i18n::tr("patient_name_label") + QStringLiteral(": ")
           + (e->patientName.isNull() ? i18n::tr("original_deleted") : e->patientName) + QStringLiteral(" | ")
           + i18n::tr("date_label") + QStringLiteral(": ")
           + (e->visitDate.isNull() ? QStringLiteral("-") : e->visitDate);
}

SpecialQuery SpecialPrescriptionsScreen::query() const
{
    // As typed, never trimmed; compared as the prescriptions' search compares.
    return SpecialQuery{searchBox()->text(), m_patientSearch->text()};
}

// The three functions fetch a window of rows, count them and give page keys, all for the same
// query. They hold copies of the path and the query instead of reading the boxes, so typing on
// does not change what a reader already handed out asks for. The marked selection is not used
// here.
RowWindow<SpecialEntry>::Reader SpecialPrescriptionsScreen::reader(const SpecialQuery &query,
                                                                   const std::optional<Selected> &) const
{
    return {
        [path = dbPath(), query](const WindowRequest &window) {
            return PrescriptionsStore::loadSpecialPage(path, query,
                                                       PageRequest{window.before, window.skip, window.limit});
        },
        [path = dbPath(), query](qint64 top) { return PrescriptionsStore::countSpecial(path, query, top); },
        [path = dbPath(), query](qint64 top, int every) {
            return PrescriptionsStore::specialPageKeys(path, query, top, every);
        },
    };
}

void SpecialPrescriptionsScreen::clearFilters()
{
    {
        // With signals blocked, clearing two filled boxes does not filter once for each. The block
        // ends with this scope, and the single applyFilters() below does the work.
        const QSignalBlocker blockTitle(searchBox());
        const QSignalBlocker blockPatient(m_patientSearch);
        searchBox()->clear();
        m_patientSearch->clear();
    }
    applyFilters();
}

void SpecialPrescriptionsScreen::editRow(int row)
{
    // The title as the card shows it is passed on, so for a bookmark with a null title the box
    // starts with the substitute text.
    if (const SpecialEntry *entry = rowAt(row))
        renameSpecial(*entry, cardTitle(row));
}

void SpecialPrescriptionsScreen::cardAction(const QString &action, int row)
{
    const SpecialEntry *found = rowAt(row);
    if (!found)
        return;
    // A copy, because the steps below open dialogs and pages, and the row behind the pointer may
    // not outlast a reload of the list.
    const SpecialEntry entry = *found;
    if (action == kOpenAction) {
        openEntry(entry.originalPrescriptionId);
    } else if (action == kRemoveAction) {
        confirmDelete(entry.specialId);
    } else if (action == kRenewAction) {
        // The list loads again when the renewal page closes, as it does after a history or an
        // opened prescription.
        emit pageOpened(recordwidgets::createRenewalPage(dbPath(), entry.originalPrescriptionId, this,
                                                         [this] { loadSpecialPrescriptions(); }));
    } else if (action == kReprintAction) {
        recordwidgets::askReprint(this, dbPath(), entry.originalPrescriptionId);
    } else if (action == kHistoryAction && !entry.patientName.isEmpty()) {
        // A bookmark whose prescription is gone has no patient.
        auto *history =
            new PrescriptionsListScreen(dbPath(), PrescriptionsListScreen::History{entry.patientName, entry.patientId});
        connect(history, &PrescriptionsListScreen::closed, this, [this] { loadSpecialPrescriptions(); });
        emit pageOpened(history);
    }
}

// The common way to refresh the list, used at the start, after a page closes and after a rename or
// its conflict. The search texts stay as they are.
void SpecialPrescriptionsScreen::loadSpecialPrescriptions()
{
    startLoading();
    applyFilters();
}

// `loaded` is copied into the save handler: it is the state the user saw, and the save is checked
// against it.
void SpecialPrescriptionsScreen::renameSpecial(const SpecialEntry &loaded, const QString &currentTitle)
{
    recordwidgets::openTitleDialog(
        this, i18n::tr("rename_special_title"), i18n::tr("rename_special_prompt"), i18n::tr("rename_placeholder"),
        i18n::tr("save_changes"), currentTitle, 368,
        [this, loaded](CardEditDialog *dialog, const QString &title) { saveRename(dialog, loaded, title); });
}

// Runs again for each attempt on the same dialog. The store either saves the title or reports a
// conflict with the row as it now stands. Example: the bookmark was loaded as "Flu", someone else
// made it "Cold", and the user types "Cough". The first attempt returns a conflict with "Cold" as
// theirs; replacing it calls this method again with "Cold" as the loaded state, so "Cough" is now
// checked against that.
void SpecialPrescriptionsScreen::saveRename(CardEditDialog *dialog, const SpecialEntry &loaded, const QString &title)
{
    dialog->setSaving(true);
    // The dialog can be gone before the background work ends, so each callback checks this pointer
    // before using it.
    QPointer<CardEditDialog> open(dialog);
    // A failure closes the dialog too, and the reason then shows in the error bar on the screen.
    const auto failed = [this, open](const Failure &failure) {
        if (open)
            open->accept();
        logFailure(QStringLiteral("Error renaming a bookmark: "), failure);
        showError(i18n::tr("error") + QStringLiteral(": ") + failure.messageWithDetails());
    };
    const auto saved = [this, open] {
        if (open)
            open->accept();
        // A successful save also clears the message of an earlier failed one.
        m_errorBar->hide();
        loadSpecialPrescriptions();
    };
    runInBackground(
        this, [path = dbPath(), loaded, title] { return PrescriptionsStore::renameSpecial(path, loaded, title); },
        [this, open, loaded, title, saved, failed](const db::EditResult &conflict) {
            if (!conflict) {
                saved();
                return;
            }
            // The list is refreshed even if the dialog has been closed meanwhile, so the cards
            // show what is stored now; only the question needs the dialog.
            loadSpecialPrescriptions();
            if (!open)
                return;
            // Ends the saving state set at the start; while it lasts, the title dialog ignores its
            // save button.
            open->setSaving(false);
            const bool deleted = conflict->kind == db::RowConflict::Kind::Deleted;
            const SpecialEntry theirs = PrescriptionsStore::specialOf(loaded, conflict->theirs);
            ConflictChoices choices;
            // Offered for a changed and for a deleted bookmark alike: it needs only the typed
            // title and the original prescription's id, not the bookmark's row.
            choices.saveAsNew = [this, open, loaded, title, saved, failed] {
                if (open)
                    open->setSaving(true);
                runInBackground(
                    this,
                    [path = dbPath(), title, id = loaded.originalPrescriptionId] {
                        PrescriptionsStore::addSpecial(path, title, id);
                    },
                    saved, failed);
            };
            // Opening or replacing the other version makes sense only while that row still exists.
            if (!deleted) {
                // Drops the typed title and starts a new rename from their version, which becomes
                // the state the next save is checked against.
                choices.openTheirs = [this, open, theirs] {
                    if (open)
                        open->reject();
                    renameSpecial(theirs, theirs.title);
                };
                // Keeps the typed title but saves it against their version. If the row has changed
                // yet again, the result is another conflict, not a silent overwrite.
                choices.replaceTheirs = [this, open, theirs, title] {
                    if (open)
                        saveRename(open, theirs, title);
                };
            }
            showConflict(open, deleted, conflict->changedAt, {{i18n::tr("conflict_title_field"), theirs.title, title}},
                         choices);
        },
        failed);
}

// The text is escaped before its line breaks become markup; in the other order the added markup
// would be escaped and shown as plain characters. Both values go into one arg() call, so a "%2"
// inside the first is not taken for a placeholder.
void SpecialPrescriptionsScreen::showError(const QString &text)
{
    // The failure's details come on a line of their own.
    m_errorBar->setText(QStringLiteral("<b>%1</b><br>%2")
                            .arg(i18n::tr("error_title").toHtmlEscaped(),
                                 text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))));
    // Keeps the message without markup, which is what errorText() returns.
    m_errorBar->setAccessibleName(i18n::tr("error_title") + QStringLiteral(": ") + text);
    m_errorBar->show();
}

// `id` is the bookmark's own id. The removal is handed to the dialog as its action, so asking
// alone changes nothing.
void SpecialPrescriptionsScreen::confirmDelete(qint64 id)
{
    ConfirmDialog *dialog =
        ConfirmDialog::ask(this, i18n::tr("remove_special_title"), i18n::tr("remove_special_msg"), i18n::tr("cancel"),
                           i18n::tr("delete_btn"), [this, id] { removeFromSpecial(id); });
    dialog->setTitleColor(colors::removeGreen);
}

void SpecialPrescriptionsScreen::removeFromSpecial(qint64 id)
{
    // The path and the id are captured by value, so the deletion does not depend on this screen's
    // members.
    deleteAndReload([path = dbPath(), id] { PrescriptionsStore::removeSpecial(path, id); },
                    QStringLiteral("Error removing a bookmark: "));
}

void SpecialPrescriptionsScreen::openEntry(qint64 prescriptionId)
{
    // One page at a time: a second press while the design is read opens nothing more.
    if (m_isOpeningPage)
        return;
    m_isOpeningPage = true;
    recordwidgets::openDesignPage(
        dbPath(), prescriptionId, this,
        [this](QWidget *page) {
            // openDesignPage() calls this after a failed read as well, so the flag cannot stay set
            // because of one. It is cleared before the page is checked, so a null page also leaves
            // the next press free to try again.
            m_isOpeningPage = false;
            if (page)
                emit pageOpened(page);
        },
        [this] { loadSpecialPrescriptions(); });
}

} // namespace kavoru::ui
