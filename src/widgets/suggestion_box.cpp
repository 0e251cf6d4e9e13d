#include "widgets/suggestion_box.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>

namespace kavoru::ui {
namespace {
constexpr int kPopupMaxHeight = 380;
constexpr int kValueRole = Qt::UserRole + 1;
} // namespace

SuggestionBox::SuggestionBox(QWidget *parent)
    : QLineEdit(parent)
    , m_model(new QStandardItemModel(this))
    , m_completer(new QCompleter(this))
{
    m_completer->setModel(m_model);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_completer->setMaxVisibleItems(kPopupMaxHeight / 30);
    m_completer->popup()->setMaximumHeight(kPopupMaxHeight);
    m_completer->popup()->setObjectName(QStringLiteral("suggestionPopup"));
    setCompleter(m_completer);
    setClearButtonEnabled(false);

    // Only a choice counts: map the popup's row back to the entry.
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) {
                const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
                choose(proxy ? proxy->mapToSource(index) : index);
            });
}

void SuggestionBox::setEntries(const QList<Entry> &entries)
{
    m_model->clear();
    QList<QStandardItem *> items;
    items.reserve(entries.size());
    for (const Entry &entry : entries) {
        auto *item = new QStandardItem(entry.label);
        item->setData(entry.value, kValueRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
}

int SuggestionBox::entryCount() const { return m_model->rowCount(); }

SuggestionBox::Entry SuggestionBox::entryAt(int row) const
{
    const QStandardItem *item = m_model->item(row);
    return item ? Entry{item->text(), item->data(kValueRole)} : Entry{};
}

QStringList SuggestionBox::matchingLabels() const
{
    QStringList labels;
    const QString typed = text();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString label = m_model->item(row)->text();
        if (label.contains(typed, Qt::CaseInsensitive))
            labels << label;
    }
    return labels;
}

bool SuggestionBox::chooseLabel(const QString &label)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->item(row)->text() == label) {
            choose(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

void SuggestionBox::choose(const QModelIndex &sourceIndex)
{
    if (!sourceIndex.isValid())
        return;
    const QString label = sourceIndex.data(Qt::DisplayRole).toString();
    const QVariant value = sourceIndex.data(kValueRole);
    // QCompleter writes the label into the box itself after activation; do the same for
    // choices made in code, without emitting textEdited.
    setText(label);
    m_completer->popup()->hide();
    emit entryChosen(label, value);
}

void SuggestionBox::showSuggestions()
{
    if (m_model->rowCount() == 0)
        return;
    m_completer->setCompletionPrefix(text());
    if (m_completer->completionCount() > 0)
        m_completer->complete();
}

void SuggestionBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !m_completer->popup()->isVisible())
        showSuggestions();
}

void SuggestionBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                showSuggestions();
        });
}

} // namespace kavoru::ui
