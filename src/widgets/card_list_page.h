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
    QList<qint64> selectedIds() const;
    QList<qint64> shownIds() const;
    CardListView *listView() const { return m_view; }

signals:
    // A load finished (successfully or not); for tests and benchmarks.
    void loadFinished();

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

    // The source row of `id` among the rows, or -1.
    int rowOfId(qint64 id) const;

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
