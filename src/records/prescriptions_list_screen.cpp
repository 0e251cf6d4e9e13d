/*
 * Lists prescriptions for the whole clinic or, as a history, for one patient; a null
 * m_historyPatient means the whole list. query() turns the search boxes and the history's patient
 * into a query, and reader() supplies the functions that fetch pages, counts and keys for it. Rows
 * are reached through rowAt(), which may give null, so each use checks it. buildScreen() has to
 * run before the first load, because query() reads the diagnosis box made there. Renewals, opened
 * designs, imports and closed histories lead back to loadPrescriptions(), which reads the list
 * again under the current search.
 */
#include "records/prescriptions_list_screen.h"

#include "core/async.h"
#include "core/translations.h"
#include "data/prescriptions_csv.h"
#include "data/search_index.h"
#include "records/record_widgets.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/csv_exchange.h"
#include "widgets/theme.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace kavoru::ui {

namespace {

// The special, renew and reprint actions come back to cardAction(); editing goes to editRow(). No
// two buttons share a key, and none uses H, which belongs to the name link, so one key press
// stands for one action.
QList<CardButton> prescriptionButtons()
{
    return {
        {QString(PrescriptionsListScreen::kSpecialAction),
         QStringLiteral("star"),
         colors::amber,
         KV_TR_KEY("add_to_special_tooltip"),
         nullptr,
         {Qt::Key_S}},
        {QString(PrescriptionsListScreen::kRenewAction),
         QStringLiteral("refresh"),
         colors::accent,
         KV_TR_KEY("renew_tooltip"),
         nullptr,
         {Qt::Key_R}},
        {QString(PrescriptionsListScreen::kReprintAction),
         QStringLiteral("print"),
         colors::accent,
         KV_TR_KEY("reprint_tooltip"),
         nullptr,
         {Qt::Key_P}},
        {QString(CardListPage::kEditAction),
         QStringLiteral("edit"),
         colors::accent,
         KV_TR_KEY("view_print_tooltip"),
         nullptr,
         {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}},
        {QString(CardListPage::kDeleteAction),
         QStringLiteral("delete"),
         colors::red,
         KV_TR_KEY("delete_tooltip"),
         nullptr,
         {Qt::Key_Delete}},
    };
}

// Only a null value becomes a dash; an empty string is shown as it is.
QString orDash(const QString &value)
{
    return value.isNull() ? QStringLiteral("-") : value;
}

// The patient's name is a link to their history.
CardStyle prescriptionStyle()
{
    CardStyle style = CardStyle::catalogue(QStringLiteral("description"), true);
    style.selectedFill = QColor(0xF0, 0xFD, 0xF4); // pale green
    style.nameLink = {QString(PrescriptionsListScreen::kHistoryAction),
                      QStringLiteral("person"),
                      colors::accent,
                      KV_TR_KEY("patient_history_tooltip"),
                      nullptr,
                      {Qt::Key_H}};
    return style;
}

// Handed to PrescriptionsPage by both constructors as the way to get a row's key.
qint64 keyOf(const PrescriptionListRow &row)
{
    return row.id;
}

// Turns the list's window request into the store's own type. The fields are filled by position:
// before, skip, limit.
PageRequest pageOf(const WindowRequest &window)
{
    return PageRequest{window.before, window.skip, window.limit};
}

// Matched to the fields of Texts by position, so the order of the keys matters.
CardListPage::Texts prescriptionTexts()
{
    return {KV_TR_KEY("prescriptions_list_title"),   KV_TR_KEY("delete_selected_presc"),
            KV_TR_KEY("search_patient_placeholder"), KV_TR_KEY("select_all_prescriptions"),
            KV_TR_KEY("no_prescriptions_found"),     KV_TR_KEY("bulk_delete_presc_title"),
            KV_TR_KEY("bulk_delete_presc_msg")};
}

} // namespace

PrescriptionsListScreen::PrescriptionsListScreen(const QString &dbPath, QWidget *parent)
    : PrescriptionsPage(dbPath, prescriptionTexts(), prescriptionStyle(), prescriptionButtons(), parent, keyOf,
                        QStringLiteral("Error loading prescriptions: "))
{
    buildScreen();
    loadPrescriptions();
    // An older clinic's rows are added to the search index here, once, with the progress shown.
    prepareSearch([path = dbPath] { return search::needsBuild(path); },
                  [path = dbPath](const search::BuildProgress &progress) { search::build(path, progress); });
}

// Opens the list as one patient's history. A null name is stored as an empty one, because a null
// m_historyPatient would make the screen behave as the whole list. The history's header is built
// after buildScreen(), since it hides buttons made there, and before the load, so the count label
// exists when rows arrive.
PrescriptionsListScreen::PrescriptionsListScreen(const QString &dbPath, const History &history, QWidget *parent)
    : PrescriptionsPage(dbPath, prescriptionTexts(), prescriptionStyle(), prescriptionButtons(), parent, keyOf,
                        QStringLiteral("Error loading prescriptions: "))
    , m_historyPatient(history.patientName.isNull() ? QString(QLatin1String("")) : history.patientName)
    , m_historyPatientId(history.patientId)
{
    buildScreen();
    showHistoryHeader();
    loadPrescriptions();
}

void PrescriptionsListScreen::buildScreen()
{
    setObjectName(QStringLiteral("prescriptionsListScreen"));
    setConfirmTitleColor(colors::removeGreen);

    m_import = addHeaderButton(KV_TR_KEY("import_excel_btn"), QStringLiteral("file_upload"), colors::accent,
                               "plainAccent", QStringLiteral("importButton"));
    m_export = addHeaderButton(KV_TR_KEY("export_excel_btn"), QStringLiteral("file_download"), Qt::white, nullptr,
                               QStringLiteral("exportButton"));
    // The export button was added without a style class, and its look is set through this tone
    // instead.
    setStyleTone(m_export, "exportBlue");
    connect(m_import, &QPushButton::clicked, this, [this] { importFromExcel(); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportToExcel(); });

    // The shared search box searches the patient's name; the diagnosis box comes beside it.
    searchBox()->setObjectName(QStringLiteral("patientSearchBox"));
    // Taken to be the search symbol of the shared box. value(0) gives null when the box has no
    // action, and then there is no icon to change.
    QAction *patientSymbol = searchBox()->actions().value(0);
    if (patientSymbol)
        patientSymbol->setIcon(icon(QStringLiteral("person"), colors::grey, 20));
    m_diagnosisSearch = new QLineEdit(this);
    m_diagnosisSearch->setObjectName(QStringLiteral("diagnosisSearchBox"));
    QAction *diagnosisSymbol =
        m_diagnosisSearch->addAction(icon(QStringLiteral("search"), colors::grey, 20), QLineEdit::LeadingPosition);
    addSearchWidget(m_diagnosisSearch, 1);
    connect(m_diagnosisSearch, &QLineEdit::textChanged, this, [this] { applyFilters(); });
    // The placeholder, the accessible name and the symbol's text come from one translation, so
    // what is seen and what a screen reader says stay the same.
    i18n::bind(m_diagnosisSearch, [this, diagnosisSymbol] {
        const QString text = i18n::tr("search_diagnosis_placeholder");
        m_diagnosisSearch->setPlaceholderText(text);
        m_diagnosisSearch->setAccessibleName(text);
        diagnosisSymbol->setText(text);
    });
}

void PrescriptionsListScreen::showHistoryHeader()
{
    // The patient's name as the title, the count beside the header's buttons, the way back
    // where the list's file exchange was.
    setObjectName(QStringLiteral("patientHistoryScreen"));
    // Hidden, not deleted, so both pointers stay valid in a history.
    m_import->hide();
    m_export->hide();
    m_historyCount = new QLabel(this);
    m_historyCount->setObjectName(QStringLiteral("historyCount"));
    setStyleClass(m_historyCount, "accentValue");
    header()->addAction(m_historyCount);
    // Uses the count label, so the label has to be made first.
    i18n::bind(this, [this] {
        const QString title = i18n::tr("patient_history_title").arg(m_historyPatient);
        header()->setTitle(title);
        listView()->setAccessibleName(title);
        header()->showBackButton(i18n::tr("back_to_all_prescriptions"));
        m_historyCount->setText(historyCountText());
        m_historyCount->setAccessibleName(historyCountText());
    });
    // Going back only emits closed(); whoever opened the history reacts to it, as openHistory()
    // does by loading its list again.
    connect(header(), &PageHeader::backClicked, this, &PrescriptionsListScreen::closed);
}

// Until the count is known an ellipsis stands in its place, so that a provisional number is not
// taken for the total. Once known, it is written in the default locale's style: 1234 reads "1,234"
// in US English.
QString PrescriptionsListScreen::historyCountText() const
{
    if (m_historyPatient.isNull())
        return {};
    return i18n::tr("patient_history_count")
        .arg(isCountKnown() ? QLocale().toString(cardCount()) : QStringLiteral("…"));
}

void PrescriptionsListScreen::updateHistoryCount()
{
    // The whole list has no count label.
    if (!m_historyCount)
        return;
    m_historyCount->setText(historyCountText());
    m_historyCount->setAccessibleName(historyCountText());
}

QString PrescriptionsListScreen::cardTitle(int row) const
{
    const PrescriptionListRow *p = rowAt(row);
    if (!p)
        return {};
    // The placeholder is for a null name only; an empty name gives an empty title.
    return p->patientName.isNull() ? i18n::tr("nameless_patient") : p->patientName;
}

QString PrescriptionsListScreen::cardSubtitle(int row) const
{
    const PrescriptionListRow *p = rowAt(row);
    if (!p)
        return {};
    const QString facts = recordwidgets::patientFacts(*p);
    // The separator belongs to the facts, so a card without facts starts directly with the
    // diagnosis. With diagnosis "Flu" and a null date, the two labels are followed by "Flu" and
    // "-".
    return (facts.isEmpty() ? QString() : facts + QStringLiteral(" | ")) + i18n::tr("diagnosis_label_prefix")
           + QStringLiteral(": ") + orDash(p->diagnosis) + QStringLiteral(" | ") + i18n::tr("date_label")
           + QStringLiteral(": ") + orDash(p->visitDate);
}

PrescriptionQuery PrescriptionsListScreen::query() const
{
    // As typed, never trimmed: a trailing space only finds values holding that space.
    PrescriptionQuery query;
    query.patient = searchBox()->text();
    query.diagnosis = m_diagnosisSearch->text();
    // In a history the patient is added to whatever is typed, so the search boxes work within that
    // patient's prescriptions. A non-zero id identifies the patient; with id 0 the exact name is
    // used instead.
    if (!m_historyPatient.isNull()) {
        if (m_historyPatientId != 0)
            query.patientId = m_historyPatientId;
        else
            query.exactName = m_historyPatient;
    }
    return query;
}

// Each function holds its own copy of the path and query, so it touches no widget when it runs,
// and all of them answer for the same search even if the user types on. Only the page read also
// receives `marked`.
RowWindow<PrescriptionListRow>::Reader PrescriptionsListScreen::reader(const PrescriptionQuery &query,
                                                                       const std::optional<Selected> &marked) const
{
    return {
        [path = dbPath(), query, marked](const WindowRequest &window) {
            return PrescriptionsStore::loadPage(path, query, pageOf(window), marked);
        },
        [path = dbPath(), query](qint64 top) { return PrescriptionsStore::count(path, query, top); },
        [path = dbPath(), query](qint64 top, int every) {
            return PrescriptionsStore::pageKeys(path, query, top, every);
        },
    };
}

// Returns a job to run later, not the ids themselves. It uses the query and top stored in the
// selection, so the ticked rows are compared with what was selected and not with what the boxes
// say by then.
std::function<QList<qint64>()> PrescriptionsListScreen::idsAmong(const Selected &selected,
                                                                 const QList<qint64> &ticked) const
{
    return [path = dbPath(), selected, ticked] {
        return PrescriptionsStore::idsAmong(path, selected.query, selected.top, ticked);
    };
}

void PrescriptionsListScreen::clearFilters()
{
    {
        // Clearing the boxes with their signals on would start a search for each, the first with
        // one box still filled. The blockers end with this scope, and a single applyFilters()
        // follows.
        const QSignalBlocker blockPatient(searchBox());
        const QSignalBlocker blockDiagnosis(m_diagnosisSearch);
        searchBox()->clear();
        m_diagnosisSearch->clear();
    }
    applyFilters();
}

void PrescriptionsListScreen::editRow(int row)
{
    if (const PrescriptionListRow *p = rowAt(row))
        openPrescription(p->id);
}

void PrescriptionsListScreen::cardAction(const QString &action, int row)
{
    const PrescriptionListRow *found = rowAt(row);
    if (!found)
        return;
    // A copy, because the actions below can lead to a reload, after which the pointer from rowAt()
    // may no longer hold.
    const PrescriptionListRow p = *found;
    if (action == kSpecialAction) {
        // A null diagnosis is passed on as an empty title.
        addToSpecial(p.id, p.diagnosis.isNull() ? QString(QLatin1String("")) : p.diagnosis);
    } else if (action == kRenewAction) {
        emit pageOpened(recordwidgets::createRenewalPage(dbPath(), p.id, this, [this] { loadPrescriptions(); }));
    } else if (action == kReprintAction) {
        // Reprinting gets no reload callback, unlike a renewal, which adds to the list.
        recordwidgets::askReprint(this, dbPath(), p.id);
    } else if (action == kHistoryAction) {
        openHistory(p);
    }
}

void PrescriptionsListScreen::openHistory(const PrescriptionListRow &row)
{
    // An unnamed patient has no history of their own; in a history the patient is the one shown.
    if (row.patientName.isEmpty())
        return;
    // Stops a history from opening itself again. Rows with a patient id are compared by id, so in
    // the history of patient 12 a row of patient 12 does nothing, however its name is spelled;
    // rows with id 0 are compared by name.
    if (!m_historyPatient.isNull()
        && (row.patientId != 0 ? row.patientId == m_historyPatientId : row.patientName == m_historyPatient))
        return;
    auto *history = new PrescriptionsListScreen(dbPath(), History{row.patientName, row.patientId});
    // What was done there (a renewal, a delete) shows here when it closes.
    connect(history, &PrescriptionsListScreen::closed, this, [this] { loadPrescriptions(); });
    emit pageOpened(history);
}

void PrescriptionsListScreen::loadPrescriptions()
{
    // startLoading() comes before applyFilters(), which asks for the rows with the texts now in
    // the boxes, so a reload keeps the user's search.
    startLoading();
    applyFilters();
}

void PrescriptionsListScreen::showEvent(QShowEvent *event)
{
    CardListPage::showEvent(event);
    // In a history the keyboard should reach the cards at once. The focus is set on the next turn
    // of the event loop, after the showing is finished, and naming the view as context drops the
    // call if the view is gone by then.
    if (!m_historyPatient.isNull())
        QTimer::singleShot(0, listView(), [view = listView()] { view->setFocus(Qt::OtherFocusReason); });
}

void PrescriptionsListScreen::deletePrescriptions(const QList<qint64> &ids)
{
    // Collected here, before the background job starts, so later ticking does not change what is
    // deleted. A whole selection is passed on with the rows unticked from it, alongside the ids
    // ticked one by one.
    const PrescriptionSelection selection{ids, wholeSelection(), untickedIds()};
    deleteAndReload([path = dbPath(), selection] { PrescriptionsStore::deleteSelection(path, selection); },
                    QStringLiteral("Error deleting prescriptions: "));
}

void PrescriptionsListScreen::openPrescription(qint64 id)
{
    // One page at a time: a second press while the design is read opens nothing more.
    if (m_isOpeningPage)
        return;
    // Set before the design is requested and cleared in the first callback, even when no page
    // comes back; otherwise one failed opening would block all later ones.
    m_isOpeningPage = true;
    recordwidgets::openDesignPage(
        dbPath(), id, this,
        [this](QWidget *page) {
            m_isOpeningPage = false;
            if (page)
                emit pageOpened(page);
        },
        [this] { loadPrescriptions(); });
}

void PrescriptionsListScreen::addToSpecial(qint64 id, const QString &proposedTitle)
{
    // The table is made first on a clinic that lacks it; a failure shows up at the insert.
    runInBackground(
        this, [path = dbPath()] { PrescriptionsStore::ensureSpecialTable(path); },
        [this, id, proposedTitle] { showAddToSpecialDialog(id, proposedTitle); },
        [this, id, proposedTitle](const Failure &failure) {
            // Only logged, and the dialog opens just as after success, since the user may still go
            // on to enter a title.
            logFailure(QStringLiteral("Error creating the special prescriptions table: "), failure);
            showAddToSpecialDialog(id, proposedTitle);
        });
}

void PrescriptionsListScreen::showAddToSpecialDialog(qint64 id, const QString &proposedTitle)
{
    recordwidgets::openTitleDialog(
        this, i18n::tr("add_to_special_dialog_title"), i18n::tr("add_to_special_prompt"),
        i18n::tr("add_to_special_placeholder"), i18n::tr("add_to_special_action_btn"), proposedTitle, 440,
        [this, id](CardEditDialog *dialog, const QString &title) {
            dialog->setSaving(true);
            // The dialog may be gone before the write ends; the guarded pointer then turns null.
            // Only closing the dialog depends on it, so the user still gets the result message.
            QPointer<CardEditDialog> open(dialog);
            runInBackground(
                this, [path = dbPath(), id, title] { PrescriptionsStore::addSpecial(path, title, id); },
                [this, open] {
                    if (open)
                        open->accept();
                    showMessage(i18n::tr("success_title"), i18n::tr("added_to_special_success"));
                },
                [this, open](const Failure &failure) {
                    // A failure closes the dialog too, so the error message is not shown beneath
                    // it.
                    if (open)
                        open->accept();
                    logFailure(QStringLiteral("Error adding to special prescriptions: "), failure);
                    showMessage(i18n::tr("error_title"),
                                i18n::tr("error_prefix") + QStringLiteral(": ") + failure.messageWithDetails(), true);
                });
        });
}

void PrescriptionsListScreen::showMessage(const QString &title, const QString &message, bool isError)
{
    MessageDialog::show(this, isError ? MessageDialog::Kind::Error : MessageDialog::Kind::Success, title, message);
}

namespace {

// Shared by export and import, and filled by position: three keys for export, three for import,
// the proposed file name, then the two log prefixes.
csvexchange::Texts csvTexts()
{
    csvexchange::Texts texts{KV_TR_KEY("export_presc_dialog_title"),
                             KV_TR_KEY("export_presc_success_msg"),
                             KV_TR_KEY("export_presc_error_msg"),
                             KV_TR_KEY("import_presc_dialog_title"),
                             KV_TR_KEY("import_presc_success_msg"),
                             KV_TR_KEY("import_presc_error_msg"),
                             QStringLiteral("prescriptions_export.csv"),
                             QStringLiteral("Error exporting prescriptions: "),
                             QStringLiteral("Error importing prescriptions: ")};
    return texts;
}

} // namespace

// Despite the name, what is written is a CSV file. The list does not change, so nothing is loaded
// again.
void PrescriptionsListScreen::exportToExcel()
{
    csvexchange::exportFile(
        this, [path = dbPath()] { return records::exportPrescriptionsCsv(path); }, csvTexts());
}

void PrescriptionsListScreen::importFromExcel()
{
    // The job receives the chosen file as `source`, and the last argument reloads the list so that
    // imported rows appear.
    csvexchange::importFile(
        this, [path = dbPath()](const QString &source) { return records::importPrescriptionsCsv(path, source); },
        csvTexts(), [this] { loadPrescriptions(); });
}

} // namespace kavoru::ui
