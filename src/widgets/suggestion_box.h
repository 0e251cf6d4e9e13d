#pragma once

#include <QLineEdit>
#include <QList>
#include <QVariant>

class QListView;
class QModelIndex;
class QSortFilterProxyModel;
class QStandardItemModel;

namespace kavoru::ui {

// A text box with a list of suggestions under it: the entries whose label contains the typed
// text, ignoring case, in a list at most 380 pixels high. A click on a row, or Enter on the
// highlighted row, chooses that entry: the box then shows the entry's text (its label unless
// told otherwise), remembers the choice and emits entryChosen. Typing alone chooses nothing,
// and any later change of the text forgets the choice. A click anywhere outside the list
// closes it without choosing and reaches what was clicked; so does Escape, Tab or leaving the
// window. A click into the empty box lists every entry.
//
// The list never takes the keyboard: typing goes on in the box while it is open, and the box
// moves the highlight for Up, Down, Page Up and Page Down.
class SuggestionBox : public QLineEdit
{
    Q_OBJECT
public:
    struct Entry {
        QString label;      // listed and matched against the typed text
        QVariant value;     // handed back when the entry is chosen
        QString text = {};  // put into the box when chosen; the label when empty
        QString match = {}; // matched against the typed text instead of the label when not empty
    };

    explicit SuggestionBox(QWidget *parent = nullptr);
    ~SuggestionBox() override;

    void setEntries(const QList<Entry> &entries);
    int entryCount() const;
    Entry entryAt(int row) const;

    // The list's greatest height in pixels (380 unless told otherwise).
    void setMaxListHeight(int pixels) { m_maxListHeight = pixels; }
    // Whether an empty box lists every entry (it does unless told otherwise) or none.
    void setListsWhenEmpty(bool lists) { m_listsWhenEmpty = lists; }

    // Labels the list shows for the current text, in entry order.
    QStringList matchingLabels() const;
    // Chooses the first entry whose label equals `label` as a click in the list would; false
    // when there is none.
    bool chooseLabel(const QString &label);

    // The value of the entry last chosen while the box still shows the text that choice put
    // there; invalid otherwise.
    QVariant chosenValue() const;

    // Opens the list for the current text (nothing when no entry matches); closes it.
    void showSuggestions();
    void hideSuggestions();
    bool suggestionsVisible() const;
    // The list itself (object name "suggestionPopup").
    QListView *suggestionList() const { return m_popup; }

signals:
    void entryChosen(const QString &label, const QVariant &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void choose(const QModelIndex &sourceIndex);
    void filter(const QString &text);
    void placePopup();
    void moveHighlight(int steps);
    bool isInsidePopup(QObject *object) const;

    QStandardItemModel *m_model;
    QSortFilterProxyModel *m_matches;
    QListView *m_popup;
    QString m_chosenText;
    QVariant m_chosenValue;
    bool m_hasChoice = false;
    int m_maxListHeight = 380;
    bool m_listsWhenEmpty = true;
};

} // namespace kavoru::ui
