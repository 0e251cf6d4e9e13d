#pragma once

#include <QLineEdit>
#include <QList>
#include <QVariant>

class QCompleter;
class QStandardItemModel;

namespace kavoru::ui {

// A text box with a list of suggestions under it: the entries whose label contains the typed
// text, ignoring case, in a popup at most 380 pixels high. Choosing an entry puts its label
// into the box and emits entryChosen; typing alone chooses nothing. A click into the empty
// box lists every entry.
class SuggestionBox : public QLineEdit
{
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QVariant value;
    };

    explicit SuggestionBox(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);
    int entryCount() const;
    Entry entryAt(int row) const;

    // Labels the popup lists for the current text, in entry order.
    QStringList matchingLabels() const;
    // Chooses the first entry whose label equals `label` as a click in the popup would; false
    // when there is none.
    bool chooseLabel(const QString &label);

    // Shows the popup for the current text (nothing when no entry matches).
    void showSuggestions();

signals:
    void entryChosen(const QString &label, const QVariant &value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void choose(const QModelIndex &sourceIndex);

    QStandardItemModel *m_model;
    QCompleter *m_completer;
};

} // namespace kavoru::ui
