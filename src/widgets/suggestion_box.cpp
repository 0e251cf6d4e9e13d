/*
 * A line edit that offers matching entries in a list below or above it and remembers the value of
 * the entry picked. Entries live in a source model, a proxy filters them by the typed text, and
 * the popup shows the proxy. Typing, clicking, tabbing in or pressing Down leads to
 * showSuggestions(), which filters, places and opens the list; picks by mouse, key or label end in
 * choose(). While the list is open, the box also filters the application's events to know when to
 * close it.
 */
#include "widgets/suggestion_box.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>

namespace kavoru::ui {
namespace {
constexpr int kRowHeight = 32;
constexpr int kPopupGap = 2;
// Each item carries three things besides its label: the value handed out, the text put into the
// box, and the text that typing is matched against.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kTextRole = Qt::UserRole + 2;
constexpr int kMatchRole = Qt::UserRole + 3;

} // namespace

SuggestionBox::SuggestionBox(QWidget *parent)
    : QLineEdit(parent)
    , m_model(new QStandardItemModel(this))
    , m_matches(new QSortFilterProxyModel(this))
    , m_popup(new QListView(this))
{
    m_matches->setSourceModel(m_model);
    m_matches->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_matches->setFilterRole(kMatchRole);

    // A window of its own that never takes the keyboard or activation, so the box keeps the
    // focus while the list is open and a click elsewhere lands where it was aimed.
    m_popup->setObjectName(QStringLiteral("suggestionPopup"));
    m_popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->viewport()->setFocusPolicy(Qt::NoFocus);
    m_popup->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    m_popup->setUniformItemSizes(true);
    // Without tracking, entered() would come only while a mouse button is held, and the highlight
    // would not follow the pointer.
    m_popup->setMouseTracking(true);
    m_popup->setModel(m_matches);
    m_popup->hide();

    // The popup's indexes belong to the proxy, while choose() reads the source model, so they are
    // mapped first.
    connect(m_popup, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { choose(m_matches->mapToSource(index)); });
    connect(m_popup, &QAbstractItemView::entered, this,
            [this](const QModelIndex &index) { m_popup->setCurrentIndex(index); });
    // Runs for typed and programmatic changes alike. Text that differs from the chosen entry's
    // text drops the choice, so chosenValue() never describes an entry that the box no longer
    // shows.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_hasChoice && text != m_chosenText) {
            m_hasChoice = false;
            m_chosenValue.clear();
        }
        if (suggestionsVisible())
            showSuggestions();
    });
    // Runs only for the user's edits, so setText() from the program does not open the list.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (hasFocus() && !text.isEmpty())
            showSuggestions();
        else
            hideSuggestions();
    });
}

SuggestionBox::~SuggestionBox()
{
    qApp->removeEventFilter(this);
}

// Replaces the entries but leaves the text and a choice already made as they are. An empty text or
// match falls back to the label, and entryAt() returns these filled-in values. An open list is
// refiltered, and closes if nothing matches.
void SuggestionBox::setEntries(const QList<Entry> &entries)
{
    m_model->clear();
    for (const Entry &entry : entries) {
        auto *item = new QStandardItem(entry.label);
        item->setData(entry.value, kValueRole);
        item->setData(entry.text.isEmpty() ? entry.label : entry.text, kTextRole);
        item->setData(entry.match.isEmpty() ? entry.label : entry.match, kMatchRole);
        item->setData(QSize(0, kRowHeight), Qt::SizeHintRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    if (suggestionsVisible())
        showSuggestions();
}

int SuggestionBox::entryCount() const
{
    return m_model->rowCount();
}

// A row out of range gives a default Entry.
SuggestionBox::Entry SuggestionBox::entryAt(int row) const
{
    const QStandardItem *item = m_model->item(row);
    return item ? Entry{item->text(), item->data(kValueRole), item->data(kTextRole).toString(),
                        item->data(kMatchRole).toString()}
                : Entry{};
}

// Searches the source model with the current text, so the result does not depend on whether the
// list is open or when the proxy was last filtered. Empty text matches every entry.
QStringList SuggestionBox::matchingLabels() const
{
    QStringList labels;
    const QString typed = text();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row);
        if (item->data(kMatchRole).toString().contains(typed, Qt::CaseInsensitive))
            labels << item->text();
    }
    return labels;
}

// The label must match exactly, including case; among duplicates the first one is chosen. Returns
// false and changes nothing if there is none.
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

QVariant SuggestionBox::chosenValue() const
{
    return m_hasChoice ? m_chosenValue : QVariant();
}

void SuggestionBox::choose(const QModelIndex &sourceIndex)
{
    if (!sourceIndex.isValid())
        return;
    const QString label = sourceIndex.data(Qt::DisplayRole).toString();
    // Remembered before the text changes, so that the change does not count as an edit.
    m_chosenText = sourceIndex.data(kTextRole).toString();
    m_chosenValue = sourceIndex.data(kValueRole);
    m_hasChoice = true;
    // Closed before setText(), so that the textChanged handler does not refilter and place the
    // list again for the chosen text.
    hideSuggestions();
    setText(m_chosenText);
    emit entryChosen(label, m_chosenValue);
}

void SuggestionBox::filter(const QString &text)
{
    // The proxy stores a fixed string as an escaped pattern, so the text is escaped for the
    // comparison too: "a.b" is held as "a\.b". An unchanged text does not filter again.
    if (m_matches->filterRegularExpression().pattern() != QRegularExpression::escape(text))
        m_matches->setFilterFixedString(text);
}

bool SuggestionBox::suggestionsVisible() const
{
    return m_popup->isVisible();
}

void SuggestionBox::showSuggestions()
{
    // Filtered first, because the row count tested next depends on it.
    filter(text());
    if (!isVisible() || !isEnabled() || m_matches->rowCount() == 0 || (!m_listsWhenEmpty && text().isEmpty())) {
        hideSuggestions();
        return;
    }
    // An open list is only resized and moved to suit the new matches; the setup below, which
    // clears the highlight, is for a list that is just opening.
    placePopup();
    if (m_popup->isVisible())
        return;
    m_popup->setLayoutDirection(layoutDirection());
    m_popup->setFont(font());
    m_popup->setAccessibleName(accessibleName());
    m_popup->setCurrentIndex(QModelIndex());
    m_popup->scrollToTop();
    m_popup->show();
    m_popup->raise();
    // Clicks, wheel turns and window moves elsewhere close the list while it is open.
    qApp->installEventFilter(this);
}

// Does nothing when the list is closed, so callers need not check first.
void SuggestionBox::hideSuggestions()
{
    if (!m_popup->isVisible())
        return;
    m_popup->hide();
    qApp->removeEventFilter(this);
}

void SuggestionBox::placePopup()
{
    const int frame = m_popup->frameWidth();
    const int rowHeight = qMax(m_popup->sizeHintForRow(0), 1);
    // Three rows of 32 with a frame of 1 give 3 * 32 + 2 = 98, unless m_maxListHeight is smaller.
    const int height = qMin(int(m_matches->rowCount()) * rowHeight + 2 * frame, m_maxListHeight);
    QPoint topLeft = mapToGlobal(QPoint(0, this->height() + kPopupGap));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        const int above = mapToGlobal(QPoint(0, 0)).y() - kPopupGap - height;
        // The list goes above the box only if it overruns the screen below and fits above; if it
        // fits neither way, it stays below.
        if (topLeft.y() + height > area.bottom() && above >= area.top())
            topLeft.setY(above);
    }
    m_popup->setGeometry(QRect(topLeft, QSize(width(), height)));
}

void SuggestionBox::moveHighlight(int steps)
{
    const int rows = m_matches->rowCount();
    if (rows == 0)
        return;
    const QModelIndex current = m_popup->currentIndex();
    // With no highlight, a step down starts at the first row and a step up at the last. Otherwise
    // the move stops at the ends without wrapping: row 2 moved by -6 gives row 0.
    int row = current.isValid() ? current.row() + steps : (steps > 0 ? 0 : rows - 1);
    row = qBound(0, row, rows - 1);
    const QModelIndex index = m_matches->index(row, 0);
    m_popup->setCurrentIndex(index);
    m_popup->scrollTo(index);
}

// Mouse events reach the list's viewport or scroll bar, not the list itself, so the parents are
// walked.
bool SuggestionBox::isInsidePopup(QObject *object) const
{
    for (QObject *o = object; o; o = o->parent())
        if (o == m_popup)
            return true;
    return false;
}

bool SuggestionBox::eventFilter(QObject *watched, QEvent *event)
{
    // The same click also passes through window objects that are not widgets. Their parents do not
    // lead to the popup, so they would look like a click outside and close the list too early.
    if (!m_popup->isVisible() || !watched->isWidgetType())
        return QLineEdit::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Closed without choosing; the event goes on to what it was aimed at.
        if (watched != this && !isInsidePopup(watched))
            hideSuggestions();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The list is placed in screen coordinates and would stay behind when the box's window
        // moves.
        if (watched == window())
            hideSuggestions();
        break;
    default:
        break;
    }
    return QLineEdit::eventFilter(watched, event);
}

void SuggestionBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_popup->isVisible()) {
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
            showSuggestions();
            if (m_popup->isVisible()) {
                // A newly opened list has no highlight, so this lands on the first row.
                moveHighlight(1);
                return;
            }
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Whole rows that fit in the view: a height of 200 with rows of 32 gives 6. It is at least 1,
    // so the page keys still move.
    const int page = qMax(1, m_popup->viewport()->height() / qMax(m_popup->sizeHintForRow(0), 1));
    switch (event->key()) {
    case Qt::Key_Down:
        moveHighlight(1);
        return;
    case Qt::Key_Up:
        moveHighlight(-1);
        return;
    case Qt::Key_PageDown:
        moveHighlight(page);
        return;
    case Qt::Key_PageUp:
        moveHighlight(-page);
        return;
    case Qt::Key_Escape:
        // Returning here keeps the key from the parent, so in a dialog the first Escape closes
        // only the list.
        hideSuggestions();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_popup->currentIndex().isValid()) {
            choose(m_matches->mapToSource(m_popup->currentIndex()));
            return; // taken: it must not also press the dialog's default button
        }
        hideSuggestions();
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        hideSuggestions();
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void SuggestionBox::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // A click on the box while the list is open leaves it open, as eventFilter() spares the box
    // too.
    if (event->button() == Qt::LeftButton && !m_popup->isVisible())
        showSuggestions();
}

void SuggestionBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Other ways of gaining focus, such as the window becoming active again, do not open the list.
    // Opening waits for the event loop, and focus is checked again because it may have moved on by
    // then.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                showSuggestions();
        });
}

void SuggestionBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A window system that activates the list on a click on it must not close it before the
    // click is delivered.
    if (event->reason() == Qt::ActiveWindowFocusReason && m_popup->isVisible()
        && m_popup->geometry().contains(QCursor::pos()))
        return;
    hideSuggestions();
}

void SuggestionBox::hideEvent(QHideEvent *event)
{
    // The popup is a window of its own and would not disappear together with the box.
    hideSuggestions();
    QLineEdit::hideEvent(event);
}

void SuggestionBox::changeEvent(QEvent *event)
{
    // A disabled box gets no key or mouse input, so an open list is closed here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hideSuggestions();
    QLineEdit::changeEvent(event);
}

} // namespace kavoru::ui
