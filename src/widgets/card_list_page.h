#pragma once

#include "core/failure.h"
#include "widgets/card_list.h"

#include <QLatin1StringView>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kavoru::ui {

class CardEditDialog;
class PageHeader;
class ProgressRing;

// The page of a list screen: the header with the delete-selected button ("… (n)", only while
// something is selected) and the screen's own buttons, the search bar, the select-all line,
// and the list area (progress ring while loading, the empty text, or the cards).
//
// A screen derives from it, keeps its rows, and supplies their cards (CardSource), its
// filter, its load, its delete and its add/edit dialog. The page keeps the selection and its
// rules, the search and the delete confirmation.
//
// A list that may grow with the clinic reads windows instead (setReadsWindows(), RowWindow):
// its source's rows are the current result, each search reads a new result in the background
// (the rows shown stay until its first page is in), "select all" selects the whole result by
// its count (never by listing it), and the delete acts on it by the search that found it.
class CardListPage : public QWidget, protected CardSource
{
    Q_OBJECT
public:
    // Translation keys of the page's texts. A list without checkboxes (CardStyle::checkable
    // off) has no selection controls and may leave deleteSelected, selectAll and the two
    // confirmation keys null.
    struct Texts {
        const char *title;
        const char *deleteSelected;
        const char *searchPlaceholder;
        const char *selectAll;
        const char *empty;
        const char *confirmTitle;
        const char *confirmMessage;
    };

    static constexpr QLatin1StringView kEditAction{"edit"};
    static constexpr QLatin1StringView kDeleteAction{"delete"};
    // Edit (Enter, F2) and red delete (Delete) icon buttons.
    static QList<CardButton> editAndDeleteButtons();

    QString dbPath() const { return m_dbPath; }
    bool isLoading() const { return m_loading; }
    // True while the rows shown are not yet those of the search boxes (a search being read).
    bool isSearching() const { return m_readsWindows && resultPending(); }
    // The ids ticked one by one.
    QList<qint64> selectedIds() const;
    // How many rows are selected (a whole result counted by the engine).
    qint64 selectionCount() const;
    // The ids of the rows shown, from the top down to the first not read yet.
    QList<qint64> shownIds() const;
    // The number of rows of the result (its count from the engine when known).
    int resultSize() const;
    // True when resultSize() is the whole result's count.
    bool isCounted() const { return !m_readsWindows || countKnown(); }
    CardListView *listView() const { return m_view; }
    // The text of the line that tells of a failed read or of the search being prepared (empty
    // while hidden).
    QString noticeText() const;

signals:
    // A load finished (successfully or not); for tests and benchmarks.
    void loadFinished();
    // A result's first page is shown (a load's or a search's); for tests and benchmarks.
    void resultShown();
    // The whole count of the result shown is known.
    void resultCounted();

protected:
    CardListPage(const QString &dbPath, const Texts &texts, const CardStyle &style, QList<CardButton> buttons,
                 QWidget *parent);

    // Building the screen's own parts.
    PageHeader *header() const { return m_header; }
    // A header button after those already there, its text bound to `textKey`.
    QPushButton *addHeaderButton(const char *textKey, const QString &iconName, const QColor &iconColor,
                                 const char *styleClass, const QString &objectName);
    QLineEdit *searchBox() const { return m_search; }
    // Puts `widget` into the search bar after the boxes already there (before "clear").
    void addSearchWidget(QWidget *widget, int stretch);
    // The colour of the delete confirmation's title (red unless set).
    void setConfirmTitleColor(const QColor &color) { m_confirmTitleColor = color; }
    // The look of the button acting on the selected cards, for a screen whose bulk action is
    // not a deletion (a red delete button unless set).
    void setBulkActionLook(const QString &iconName, const char *styleClass);
    void setSearchBoxStretch(int stretch);

    // A list that reads windows: its source shows every row of its current result.
    void setReadsWindows();
    bool readsWindows() const { return m_readsWindows; }
    // What such a screen supplies: start reading the result of the search boxes (a load when
    // `load`: the selection is emptied when it is in); whether one is on its way; the whole
    // result's selection ("select all": the screen reads the count and which of `ticked` are
    // part of it, then calls wholeSelected()); its size is resultSize().
    virtual void startResult(bool load) { Q_UNUSED(load); }
    virtual bool resultPending() const { return false; }
    virtual bool countKnown() const { return true; }
    virtual void selectWholeResult(const QList<qint64> &ticked) { Q_UNUSED(ticked); }
    // What such a screen calls as its result arrives.
    void resultReset();
    void resultResized(int before, int after);
    void resultRowsLoaded(int first, int last);
    void resultFailed(const QString &failurePrefix, const Failure &failure, bool first);
    void wholeSelected(qint64 count, const QList<qint64> &ids);
    void wholeSelectionFailed(const QString &failurePrefix, const Failure &failure);
    bool hasWholeSelection() const;
    QList<qint64> untickedIds() const;

    // Prepares the list's search before it can use its index (an older clinic's index being
    // made for the rows it had), with a notice showing how far it is: `needed` (on the I/O
    // pool) tells whether there is anything to do; `prepare` does it, reporting its progress
    // to the callback it is given, which answers false when the screen is gone (it stops and
    // goes on at a later call). When done, the search is read again. A failure is shown with
    // its cause; the search works on without the index.
    using Preparation = std::function<void(const std::function<bool(qint64 done, qint64 total)> &progress)>;
    void prepareSearch(std::function<bool()> needed, Preparation prepare);

    // Loading: startLoading() sets the flag and returns the load's ticket; when the load ends,
    // a ticket that is no longer the latest means a newer load was started meanwhile and the
    // result is dropped. After the rows were replaced call rowsReplaced() (selection emptied,
    // flag cleared, filters applied); after a failed load loadFailed() (logged with the
    // screen's `failurePrefix`, flag cleared, rows stay).
    int startLoading();
    bool isLatestLoad(int ticket) const { return ticket == m_loadTicket; }
    void rowsReplaced();
    void loadFailed(int ticket, const QString &failurePrefix, const Failure &failure);

    // What the screen supplies.
    virtual std::function<bool(int row)> makeFilter() const = 0; // empty: every row passes
    virtual void reload() = 0;
    virtual void deleteRows(const QList<qint64> &ids) = 0;
    virtual void editRow(int row) = 0;
    // Actions of cards other than edit and delete.
    virtual void cardAction(const QString &action, int row);

    // The pattern's operations.
    void applyFilters();
    virtual void clearFilters();
    void toggleSelection(qint64 id, bool ticked);
    void toggleSelectAll(bool ticked);
    void confirmBulkDelete();

    // The source row of `id` among the rows (those read, in a list that reads windows), or -1.
    int rowOfId(qint64 id) const;
    // The line above the list that tells of a failure (error) or of work going on.
    void showNotice(const QString &text, bool error);
    void hideNotice();

    // Work of a save or a delete: runs on a worker thread and calls a store, which opens
    // and closes the clinic file; it throws on failure.
    using StoreWork = std::function<void()>;

    // The save of an add/edit dialog: runs `save` on a worker thread; then, if the dialog is
    // still open, closes it, reloads and calls `afterSaved`. A failure is logged with
    // `failurePrefix` and shown; the dialog stays open with what was typed.
    void saveFromDialog(CardEditDialog *dialog, StoreWork save, const QString &failurePrefix,
                        std::function<void()> afterSaved = {});
    // The save of an edit that checks the entry is still as it was loaded: `save` returns
    // true when it stored the edit, false when it stored nothing because another computer
    // changed the entry; then the dialog stays open with what was typed and `onRefused` runs
    // (it offers the choices). Otherwise as saveFromDialog().
    using CheckedStoreWork = std::function<bool()>;
    void saveCheckedFromDialog(CardEditDialog *dialog, CheckedStoreWork save, const QString &failurePrefix,
                               std::function<void()> onRefused, std::function<void()> afterSaved = {});
    // Runs `remove` (a delete of the selected ids, all in one transaction) on a worker thread,
    // then, if the screen is still shown, a fresh load and `afterDeleted`. A failure is logged
    // with `failurePrefix` and shown; nothing was deleted then, and the list is loaded again
    // all the same to show the file as it is now.
    void deleteAndReload(StoreWork remove, const QString &failurePrefix, std::function<void()> afterDeleted = {});
    // The error message of a failed save or delete.
    static void showFailure(QWidget *parent, const Failure &failure);

private:
    void onAction(const QString &action, qint64 id);
    void updateSelectionControls();
    void updateListArea();

    QString m_dbPath;
    Texts m_texts;
    QColor m_confirmTitleColor;
    bool m_loading = true;
    int m_loadTicket = 0;
    bool m_readsWindows = false;
    bool m_loadPending = false;    // the result being read is a load's
    bool m_selectingWhole = false; // "select all" is counting
    bool m_searchFailed = false;   // the notice shows a failed read
    QLabel *m_notice;
    CardListModel *m_model;
    CardListView *m_view;
    PageHeader *m_header;
    QPushButton *m_deleteSelected;
    QWidget *m_lastHeaderWidget = nullptr; // the tab order's last stop in the header
    QLineEdit *m_search;
    QWidget *m_lastSearchWidget = nullptr; // ... and in the search bar
    QHBoxLayout *m_searchLayout;
    QPushButton *m_clear;
    QCheckBox *m_selectAll;
    QStackedWidget *m_area;
    ProgressRing *m_ring;
    QLabel *m_emptyLabel;
};

} // namespace kavoru::ui
