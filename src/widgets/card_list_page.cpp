/*
 * Runs a screen that shows rows as cards, with a search bar, a selection, bulk deletion and
 * loading states. The page is itself the source its model reads, so the model holds row indexes
 * and ids while the texts stay in the page. A list that holds all its rows goes through
 * startLoading, rowsReplaced and applyFilters, which picks the shown indexes. A list that reads
 * windows calls setReadsWindows, and its applyFilters only starts a result, whose answers come
 * back through the result methods. Both ways end in updateSelectionControls and updateListArea,
 * which derive the visible state from the model and the loading flags.
 */
#include "widgets/card_list_page.h"

#include "core/async.h"
#include "core/failure.h"
#include "core/translations.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/progress_ring.h"
#include "widgets/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace kavoru::ui {

// The actions are the strings onAction compares with. Neither button has a text key, so both are
// painted as icon buttons.
QList<CardButton> CardListPage::editAndDeleteButtons()
{
    // Qt has separate key values for Return on the main keyboard and Enter on the keypad, so both
    // are listed for editing.
    return {
        {QString(kEditAction),
         QStringLiteral("edit"),
         colors::accent,
         KV_TR_KEY("edit_tooltip"),
         nullptr,
         {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F2}},
        {QString(kDeleteAction),
         QStringLiteral("delete"),
         colors::red,
         KV_TR_KEY("delete_tooltip"),
         nullptr,
         {Qt::Key_Delete}},
    };
}

CardListPage::CardListPage(const QString &dbPath, const Texts &texts, const CardStyle &style, QList<CardButton> buttons,
                           QWidget *parent)
    : QWidget(parent)
    , m_dbPath(dbPath)
    , m_texts(texts)
{
    setAutoFillBackground(true);

    m_header = new PageHeader(this);
    m_deleteSelected = new QPushButton(this);
    m_deleteSelected->setObjectName(QStringLiteral("deleteSelectedButton"));
    m_deleteSelected->setIcon(icon(QStringLiteral("delete"), colors::white, 18));
    setStyleClass(m_deleteSelected, "danger");
    m_deleteSelected->hide();
    m_header->addAction(m_deleteSelected);
    // The header and the search bar each remember their last widget, so that widgets added later
    // continue the Tab order from there.
    m_lastHeaderWidget = m_deleteSelected;
    connect(m_deleteSelected, &QPushButton::clicked, this, &CardListPage::confirmBulkDelete);

    // The search bar.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    setStyleClass(bar, "card");
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("searchBox"));
    // The search symbol is drawn by a small tool button that screen readers see too.
    QAction *searchSymbol =
        m_search->addAction(icon(QStringLiteral("search"), colors::grey, 20), QLineEdit::LeadingPosition);
    m_clear = new QPushButton(bar);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_searchLayout = new QHBoxLayout(bar);
    m_searchLayout->setContentsMargins(12, 10, 12, 10);
    m_searchLayout->setSpacing(10);
    m_searchLayout->addWidget(m_search, 1);
    m_searchLayout->addWidget(m_clear, 0);
    m_lastSearchWidget = m_search;
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilters(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { clearFilters(); });

    m_selectAll = new QCheckBox(this);
    m_selectAll->setObjectName(QStringLiteral("selectAllCheckBox"));
    m_selectAll->hide();
    // This listens to clicked, not toggled: updateSelectionControls calls setChecked, which emits
    // toggled but not clicked. With toggled, adjusting the box to the selection would itself
    // change the selection.
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool ticked) { toggleSelectAll(ticked); });

    // The list area.
    m_area = new QStackedWidget(this);
    m_area->setObjectName(QStringLiteral("listArea"));
    auto *ringPage = new QWidget(m_area);
    m_ring = new ProgressRing(ringPage, 40);
    auto *ringLayout = new QVBoxLayout(ringPage);
    ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
    m_emptyLabel = new QLabel(m_area);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    setStyleClass(m_emptyLabel, "emptyText");
    // The first argument is the page as the source of the cards' contents, the second the page as
    // the model's QObject parent.
    m_model = new CardListModel(this, this);
    m_view = new CardListView(m_area);
    m_view->setCardStyle(style);
    m_view->setButtons(std::move(buttons));
    m_view->setCardModel(m_model);
    // The order of these three calls fixes the indexes updateListArea uses: 0 is the ring, 1 the
    // empty text, 2 the cards.
    m_area->addWidget(ringPage);
    m_area->addWidget(m_emptyLabel);
    m_area->addWidget(m_view);

    // A failed read, or the search being prepared.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("listNotice"));
    m_notice->setWordWrap(true);
    // Failure messages are shown here, and as plain text any markup characters in them appear as
    // they are.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(14);
    layout->addWidget(m_header);
    layout->addWidget(bar);
    layout->addWidget(m_notice);
    layout->addWidget(m_selectAll);
    layout->addWidget(m_area, 1);

    connect(m_model, &CardListModel::selectionChanged, this, &CardListPage::updateSelectionControls);
    connect(m_model, &CardListModel::toggleRequested, this, &CardListPage::toggleSelection);
    connect(m_view, &CardListView::toggleRequested, this, &CardListPage::toggleSelection);
    connect(m_view, &CardListView::actionTriggered, this, &CardListPage::onAction);

    // The callback reaches into the header, the view, the search bar and, through
    // updateSelectionControls, the model, so it is bound only after all of them exist.
    i18n::bind(this, [this, searchSymbol] {
        m_header->setTitle(i18n::tr(m_texts.title));
        m_view->setAccessibleName(i18n::tr(m_texts.title));
        m_search->setPlaceholderText(i18n::tr(m_texts.searchPlaceholder));
        m_search->setAccessibleName(i18n::tr(m_texts.searchPlaceholder));
        searchSymbol->setText(i18n::tr(m_texts.searchPlaceholder));
        m_clear->setText(i18n::tr("clear_btn"));
        if (m_texts.selectAll)
            m_selectAll->setText(i18n::tr(m_texts.selectAll));
        m_emptyLabel->setText(i18n::tr(m_texts.empty));
        updateSelectionControls();
    });
    updateListArea();
}

QPushButton *CardListPage::addHeaderButton(const char *textKey, const QString &iconName, const QColor &iconColor,
                                           const char *styleClass, const QString &objectName)
{
    auto *button = new QPushButton(this);
    button->setObjectName(objectName);
    button->setIcon(icon(iconName, iconColor, 18));
    if (styleClass)
        setStyleClass(button, styleClass);
    m_header->addAction(button);
    // Tab goes through the header in reading order, before the search bar.
    setTabOrder(m_lastHeaderWidget, button);
    m_lastHeaderWidget = button;
    // The callback holds the pointer, not a copy of the text, so `textKey` must stay valid for as
    // long as the callback may run; a string literal does.
    i18n::bind(button, [button, textKey] { button->setText(i18n::tr(textKey)); });
    return button;
}

void CardListPage::addSearchWidget(QWidget *widget, int stretch)
{
    // Inserting at the clear button's index keeps that button last and the added widgets in call
    // order. With the search box at 0 and the button at 1, the first widget takes 1 and pushes the
    // button to 2, and the second then takes 2.
    m_searchLayout->insertWidget(m_searchLayout->indexOf(m_clear), widget, stretch);
    setTabOrder(m_lastSearchWidget, widget);
    m_lastSearchWidget = widget;
}

void CardListPage::setSearchBoxStretch(int stretch)
{
    m_searchLayout->setStretchFactor(m_search, stretch);
}

// With a whole result selected these are only the ids ticked one by one; hasWholeSelection and
// untickedIds describe the rest, and selectionCount counts both.
QList<qint64> CardListPage::selectedIds() const
{
    return m_model->selection();
}

qint64 CardListPage::selectionCount() const
{
    return m_model->selectionCount();
}

QList<qint64> CardListPage::shownIds() const
{
    QList<qint64> ids;
    if (m_readsWindows) {
        // The ids stop at the first row not read yet, even if later windows are there. With rows 0
        // to 99 and 200 to 299 read, the list holds the ids of the first 100 rows.
        const int count = cardCount();
        for (int row = 0; row < count && cardLoaded(row); ++row)
            ids << cardId(row);
        return ids;
    }
    ids.reserve(m_model->rowCount());
    // The shown rows are indexes into the source, which is why cardId takes them directly.
    for (int row : m_model->shownRows())
        ids << cardId(row);
    return ids;
}

int CardListPage::resultSize() const
{
    return m_model->rowCount();
}

QString CardListPage::noticeText() const
{
    // isVisibleTo tells whether the notice would be seen if the page were, so the text is also
    // returned while the page itself is hidden.
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

int CardListPage::rowOfId(qint64 id) const
{
    return cardRowOf(id);
}

// Read failures and the progress of a search preparation share this one label, so a later text
// replaces an earlier one.
void CardListPage::showNotice(const QString &text, bool error)
{
    setStyleClass(m_notice, error ? "errorBar" : "workBar");
    m_notice->setText(text);
    m_notice->setAccessibleName(text);
    m_notice->show();
}

void CardListPage::hideNotice()
{
    m_notice->hide();
    m_notice->clear();
}

void CardListPage::setReadsWindows()
{
    m_readsWindows = true;
    m_model->setShowsAllRows(true);
}

void CardListPage::resultReset()
{
    // The flag is taken and cleared before any signal goes out. The local copy decides about
    // loadFinished, so a load that a slot of resultShown starts does not change how this one ends.
    const bool load = std::exchange(m_loadPending, false);
    if (m_searchFailed) {
        m_searchFailed = false;
        hideNotice();
    }
    m_model->sourceReset();
    if (load) {
        // Every load empties the selection.
        m_model->clearSelection();
        // This has to come before updateListArea, which would otherwise keep showing the ring.
        m_loading = false;
    }
    updateSelectionControls();
    updateListArea();
    emit resultShown();
    if (load)
        emit loadFinished();
}

void CardListPage::resultResized(int before, int after)
{
    // The model learns the new size first, because the select-all text and the choice between
    // empty text and cards both use its row count.
    m_model->sourceResized(before, after);
    updateSelectionControls();
    updateListArea();
    emit resultCounted();
}

void CardListPage::resultRowsLoaded(int first, int last)
{
    m_model->sourceRowsChanged(first, last);
}

void CardListPage::resultFailed(const QString &failurePrefix, const Failure &failure, bool first)
{
    logFailure(failurePrefix, failure);
    m_searchFailed = true;
    showNotice(i18n::tr("list_read_failed") + QStringLiteral(": ") + failure.messageWithDetails(), true);
    // `first` is tested before the exchange, so a failure that is not the first read's leaves a
    // pending load pending. Without a pending load only the notice appears, and the list area
    // stays as it is.
    if (first && std::exchange(m_loadPending, false)) {
        m_loading = false;
        updateListArea();
        emit loadFinished();
    }
}

void CardListPage::wholeSelected(qint64 count, const QList<qint64> &ids)
{
    // Select-all stays disabled while this flag is set, so it goes down before the controls are
    // updated.
    m_selectingWhole = false;
    m_model->selectWhole(count, ids);
    updateSelectionControls();
}

void CardListPage::wholeSelectionFailed(const QString &failurePrefix, const Failure &failure)
{
    m_selectingWhole = false;
    logFailure(failurePrefix, failure);
    updateSelectionControls();
    showFailure(this, failure);
}

bool CardListPage::hasWholeSelection() const
{
    return m_model->hasWholeSelection();
}

QList<qint64> CardListPage::untickedIds() const
{
    return m_model->unticked();
}

namespace {

// The progress of a preparation, written by the worker, read by the screen's timer.
struct PreparationState {
    // Guards the fields below. `done` and `total` are written under one lock, so the screen reads
    // them as a pair.
    std::mutex mutex;
    qint64 done = 0;
    qint64 total = 0;
    bool gone = false; // the screen is gone: stop
};

} // namespace

// Works in two background steps: `needed` decides whether there is anything to do, then `prepare`
// runs and reports its progress. The worker only writes numbers into the shared state, and the
// timer on the screen's side turns them into the notice. The state is held by shared pointers, so
// it outlives the page if the worker is still running.
void CardListPage::prepareSearch(std::function<bool()> needed, Preparation prepare)
{
    auto state = std::make_shared<PreparationState>();
    auto *timer = new QTimer(this);
    timer->setInterval(200);
    const auto showProgress = [this, state] {
        qint64 done = 0;
        qint64 total = 0;
        {
            const std::lock_guard lock(state->mutex);
            done = state->done;
            total = state->total;
        }
        // For example, 50 of 200 gives 25 percent. A total still at 0 gives 0 instead of a
        // division by zero, and the clamp keeps a `done` beyond the total at 100.
        const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
        showNotice(i18n::tr("search_index_preparing").arg(QLocale().toString(percent)), false);
    };
    connect(timer, &QTimer::timeout, this, showProgress);
    // The worker stops at its next step once the screen is gone (the work goes on later).
    connect(this, &QObject::destroyed, timer, [state] {
        // QObject emits destroyed before it deletes its children, so the timer is still there as
        // the receiver. The page's own members are gone by then, which is why only the state is
        // captured.
        const std::lock_guard lock(state->mutex);
        state->gone = true;
    });
    runInBackground(
        this, [needed] { return needed(); },
        [this, state, timer, showProgress, prepare](bool isNeeded) {
            if (!isNeeded) {
                timer->deleteLater();
                return;
            }
            // Shown once by hand, as the timer's first tick comes only after 200 ms.
            showProgress();
            timer->start();
            runInBackground(
                this,
                [state, prepare] {
                    prepare([state](qint64 done, qint64 total) {
                        const std::lock_guard lock(state->mutex);
                        state->done = done;
                        state->total = total;
                        // False tells the worker to stop; it is read under the same lock under
                        // which `gone` is set.
                        return !state->gone;
                    });
                },
                [this, timer] {
                    timer->deleteLater();
                    if (!m_searchFailed)
                        hideNotice();
                    // The search reads the index from now on.
                    applyFilters();
                },
                [this, timer](const Failure &failure) {
                    // The timer has to go, or its next tick would write the progress over the
                    // failure text.
                    timer->deleteLater();
                    logFailure(QStringLiteral("Search index not prepared: "), failure);
                    // The search works on without the index, looking in the rows themselves.
                    showNotice(i18n::tr("search_index_failed") + QStringLiteral(": ") + failure.messageWithDetails(),
                               true);
                });
        },
        [timer](const Failure &) {
            // A clinic that cannot be read: the list's own read says so.
            timer->deleteLater();
        });
}

// Each call hands out a new ticket, and loadFailed uses it to ignore a load that a newer one has
// overtaken. rowsReplaced takes no ticket, so its caller has to make that check before replacing
// the rows.
int CardListPage::startLoading()
{
    m_loading = true;
    updateListArea();
    return ++m_loadTicket;
}

void CardListPage::rowsReplaced()
{
    // The rows changed under the model: drop what it shows before anything repaints.
    m_model->setShownRows({});
    m_model->clearSelection();
    // applyFilters ends in updateListArea, so the loading state must be over before it runs.
    m_loading = false;
    applyFilters();
    emit loadFinished();
}

void CardListPage::loadFailed(int ticket, const QString &failurePrefix, const Failure &failure)
{
    // An overtaken failure leaves m_loading and the ring alone, because they now belong to the
    // newer load.
    if (!isLatestLoad(ticket))
        return; // a newer load is on its way
    logFailure(failurePrefix, failure);
    // Not an empty list: the rows could not be read, and the line says why.
    m_searchFailed = true;
    showNotice(i18n::tr("list_read_failed") + QStringLiteral(": ") + failure.messageWithDetails(), true);
    m_loading = false;
    updateListArea();
    emit loadFinished();
}

void CardListPage::applyFilters()
{
    if (m_readsWindows) {
        // Once set, the flag stays until a result arrives or its first read fails. If the user
        // types while a load is running, the restarted result still counts as that load, so
        // resultReset clears the selection and emits loadFinished.
        m_loadPending = m_loadPending || m_loading;
        startResult(m_loadPending);
        return;
    }
    // An empty function means no filter, and every row is shown.
    const std::function<bool(int)> passes = makeFilter();
    const int count = cardCount();
    QVector<int> shown;
    shown.reserve(count);
    for (int row = 0; row < count; ++row)
        if (!passes || passes(row))
            shown.append(row);
    m_model->setShownRows(std::move(shown));
    updateSelectionControls();
    updateListArea();
}

void CardListPage::clearFilters()
{
    // If the box held text, textChanged already runs applyFilters. The call below covers a box
    // that was empty, for which no signal comes.
    m_search->clear();
    applyFilters();
}

void CardListPage::toggleSelection(qint64 id, bool ticked)
{
    // The controls are not updated here; that relies on the model's selectionChanged, connected in
    // the constructor.
    m_model->setSelected(id, ticked);
}

void CardListPage::toggleSelectAll(bool ticked)
{
    if (ticked && m_readsWindows) {
        // The whole result, counted by the engine; ticked once that is known.
        m_selectingWhole = true;
        // The click has already ticked the box. This call sets it back to what the counts say and
        // disables it until wholeSelected or wholeSelectionFailed is called.
        updateSelectionControls();
        selectWholeResult(m_model->selection());
        return;
    }
    if (ticked)
        m_model->selectShown();
    else
        m_model->clearSelection();
    updateSelectionControls();
}

void CardListPage::setBulkActionLook(const QString &iconName, const char *styleClass)
{
    m_deleteSelected->setIcon(icon(iconName, colors::white, 18));
    setStyleClass(m_deleteSelected, styleClass);
}

void CardListPage::confirmBulkDelete()
{
    // The count covers a whole result too, but deleteRows gets only the ids ticked one by one.
    // With 500 rows selected whole, 2 of them unticked and 1 other id ticked, the dialog says 499
    // and the list holds 1 id; the rest has to come from hasWholeSelection and untickedIds.
    const qint64 count = m_model->selectionCount();
    if (count == 0 || !m_texts.confirmTitle)
        return;
    ConfirmDialog *dialog = ConfirmDialog::ask(
        this, i18n::tr(m_texts.confirmTitle), i18n::tr(m_texts.confirmMessage) + QStringLiteral(" (%1)").arg(count),
        i18n::tr("cancel"), i18n::tr("delete_btn"), [this] { deleteRows(m_model->selection()); });
    if (m_confirmTitleColor.isValid())
        dialog->setTitleColor(m_confirmTitleColor);
}

// onAction passes on each action other than edit and delete; here they have no effect.
void CardListPage::cardAction(const QString &, int)
{ }

void CardListPage::showFailure(QWidget *parent, const Failure &failure)
{
    MessageDialog::show(parent, MessageDialog::Kind::Error, i18n::tr("error_title"),
                        i18n::tr("error_prefix") + QStringLiteral(": ") + failure.messageWithDetails());
}

// On success the dialog closes, the list reloads and then `afterSaved` runs, if given. reload()
// has only been called by then: a list that reads in the background has its new rows at
// loadFinished. On failure the dialog stays open, so what was entered is not lost.
void CardListPage::saveFromDialog(CardEditDialog *dialog, StoreWork save, const QString &failurePrefix,
                                  std::function<void()> afterSaved)
{
    dialog->setSaving(true);
    runInBackground(
        dialog, std::move(save),
        [this, dialog, afterSaved = std::move(afterSaved)] {
            dialog->accept();
            reload();
            if (afterSaved)
                afterSaved();
        },
        [dialog, failurePrefix](const Failure &failure) {
            logFailure(failurePrefix, failure);
            // The saving state ends before the message appears, so the user can try again from the
            // same dialog.
            dialog->setSaving(false);
            showFailure(dialog, failure);
        });
}

// Like saveFromDialog, but the work may also answer false, meaning nothing was stored although
// nothing failed. The dialog then stays open over a reloaded list.
void CardListPage::saveCheckedFromDialog(CardEditDialog *dialog, CheckedStoreWork save, const QString &failurePrefix,
                                         std::function<void()> onRefused, std::function<void()> afterSaved)
{
    dialog->setSaving(true);
    runInBackground(
        dialog, std::move(save),
        [this, dialog, onRefused = std::move(onRefused), afterSaved = std::move(afterSaved)](bool stored) {
            if (!stored) {
                dialog->setSaving(false);
                // The list shows the entry as it is now.
                reload();
                // Called without a test, unlike `afterSaved`, so `onRefused` must not be empty:
                // calling an empty std::function throws.
                onRefused();
                return;
            }
            dialog->accept();
            reload();
            if (afterSaved)
                afterSaved();
        },
        [dialog, failurePrefix](const Failure &failure) {
            logFailure(failurePrefix, failure);
            dialog->setSaving(false);
            showFailure(dialog, failure);
        });
}

void CardListPage::deleteAndReload(StoreWork remove, const QString &failurePrefix, std::function<void()> afterDeleted)
{
    // A whole result may take a while: the button is not pressed twice meanwhile.
    m_deleteSelected->setEnabled(false);
    runInBackground(
        this, std::move(remove),
        [this, afterDeleted = std::move(afterDeleted)] {
            // Both outcomes enable the button again; a path that left it out would block further
            // bulk deletions.
            m_deleteSelected->setEnabled(true);
            reload();
            if (afterDeleted)
                afterDeleted();
        },
        [this, failurePrefix](const Failure &failure) {
            m_deleteSelected->setEnabled(true);
            // The list shows the file as it is now, whatever was deleted before the failure.
            reload();
            logFailure(failurePrefix, failure);
            showFailure(this, failure);
        });
}

void CardListPage::onAction(const QString &action, qint64 id)
{
    // The row is looked up from the id at this moment, because rows may have moved since the card
    // was painted. An id no longer among the rows is ignored.
    const int row = rowOfId(id);
    if (row < 0)
        return;
    if (action == kEditAction) {
        editRow(row);
    } else if (action == kDeleteAction) {
        // Deleting one card takes the bulk path with a selection of just that card. Earlier ticks
        // are dropped, also when the user then cancels.
        m_model->clearSelection();
        m_model->setSelected(id, true);
        confirmBulkDelete();
    } else {
        cardAction(action, row);
    }
}

// Derives both controls from the model's counts, so it must run after each change of the
// selection, the row count or m_selectingWhole. The test for shown rows at the end keeps an empty
// list from being ticked just because 0 equals 0.
void CardListPage::updateSelectionControls()
{
    const qint64 selected = m_model->selectionCount();
    const int shown = m_model->rowCount();
    // Lists without checkboxes have no selection controls at all.
    const bool selectable = m_view->cardStyle().checkable;
    m_deleteSelected->setVisible(selectable && selected > 0);
    if (m_texts.deleteSelected)
        m_deleteSelected->setText(i18n::tr(m_texts.deleteSelected) + QStringLiteral(" (%1)").arg(selected));
    m_selectAll->setVisible(selectable && shown > 0);
    if (m_texts.selectAll) {
        // A list that reads windows says how many rows "select all" takes, once it knows.
        const bool counted = !m_readsWindows || countKnown();
        // The text is built anew each time, so an earlier count never remains in it. While the
        // count is unknown, the text has no number and the box is disabled.
        QString text = i18n::tr(m_texts.selectAll);
        if (m_readsWindows && counted)
            text += QStringLiteral(" (%1)").arg(QLocale().toString(shown));
        m_selectAll->setText(text);
        m_selectAll->setEnabled(counted && !m_selectingWhole);
    }
    // Ticked exactly when the counts are equal; the ids are not compared.
    m_selectAll->setChecked(shown > 0 && selected == shown);
}

// Loading wins over the row count, so old cards are hidden while a load runs. After a failed load
// without rows the empty text appears, with the notice above it giving the reason.
void CardListPage::updateListArea()
{
    if (m_loading)
        m_area->setCurrentIndex(0);
    else if (m_model->rowCount() == 0)
        m_area->setCurrentIndex(1);
    else
        m_area->setCurrentIndex(2);
}

} // namespace kavoru::ui
