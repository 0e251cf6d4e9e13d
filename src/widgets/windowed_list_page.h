#pragma once

#include "widgets/card_list_page.h"
#include "widgets/row_window.h"

#include <functional>
#include <optional>

namespace kavoru::ui {

// The page of a list that reads the window of rows it shows (RowWindow) of a result its store
// finds by a `Query`: the cards come from the window, each search reads a new result, and
// "select all" selects the whole result as a `Selected` (its query and the id of its newest
// row, {query, top}), counted, never listed. A screen supplies its query, the reads of its
// store, and, for a list with checkboxes, which ticked ids a selected result holds.
template <typename Row, typename Query, typename SelectedT> class WindowedListPage : public CardListPage
{
public:
    using Selected = SelectedT;

    // What the search boxes ask for now.
    virtual Query query() const = 0;

protected:
    WindowedListPage(const QString &dbPath, const Texts &texts, const CardStyle &style, QList<CardButton> buttons,
                     QWidget *parent, qint64 (*keyOf)(const Row &), QString failurePrefix)
        : CardListPage(dbPath, texts, style, std::move(buttons), parent)
        , m_window(this, keyOf)
        , m_keyOf(keyOf)
        , m_failurePrefix(std::move(failurePrefix))
    {
        setReadsWindows();
        m_window.setCallbacks({
            [this] {
                m_shownQuery = m_startedQuery;
                resultReset();
                resultChanged();
            },
            [this](int before, int after) {
                resultResized(before, after);
                resultChanged();
            },
            [this](int first, int last) { resultRowsLoaded(first, last); },
            [this](const Failure &failure, bool first) { resultFailed(m_failurePrefix, failure, first); },
        });
    }

    // The reads of `query`'s result, run on the I/O pool. `marked`: a result selected whole
    // under another query, whose rows the pages mark.
    virtual typename RowWindow<Row>::Reader reader(const Query &query, const std::optional<Selected> &marked) const = 0;
    // The work (run on the I/O pool) that tells which of `ticked` `selected` holds.
    virtual std::function<QList<qint64>()> idsAmong(const Selected &selected, const QList<qint64> &ticked) const
    {
        Q_UNUSED(selected);
        Q_UNUSED(ticked);
        return [] { return QList<qint64>(); };
    }
    // After the rows or their number changed.
    virtual void resultChanged() { }

    const Row *rowAt(int row) const { return m_window.rowAt(row); }
    bool isCountKnown() const { return m_window.isCountKnown(); }
    // The result selected whole, when it is.
    std::optional<Selected> wholeSelection() const { return hasWholeSelection() ? m_selected : std::nullopt; }

    int cardCount() const override { return m_window.rowCount(); }
    qint64 cardId(int row) const override
    {
        const Row *found = m_window.rowAt(row);
        return found ? m_keyOf(*found) : -1;
    }
    bool cardLoaded(int row) const override { return m_window.rowAt(row) != nullptr; }
    void cardWanted(int row) const override { m_window.want(row); }
    int cardRowOf(qint64 id) const override { return m_window.rowOfKey(id); }
    bool cardInSelectedResult(int row) const override
    {
        if (!m_selected)
            return false;
        if (m_selectedGeneration == m_window.generation())
            return true; // the result shown is the one selected
        if constexpr (requires(const Row &r) { r.inSelectedResult; }) {
            const Row *found = m_window.rowAt(row);
            return found && found->inSelectedResult;
        }
        return false;
    }

    std::function<bool(int)> makeFilter() const override { return {}; }
    bool resultPending() const override { return m_window.isPending(); }
    bool countKnown() const override { return m_window.isCountKnown(); }

    void startResult(bool load) override
    {
        m_startedQuery = query();
        if (load)
            m_selected.reset();
        m_window.start(reader(m_startedQuery, wholeSelection()));
    }

    void selectWholeResult(const QList<qint64> &ticked) override
    {
        const std::optional<qint64> top = m_window.top();
        if (!top) {
            wholeSelected(0, {});
            return;
        }
        const Selected result{m_shownQuery, *top};
        const int generation = m_window.generation();
        const qint64 count = m_window.rowCount();
        // The rows ticked before that are part of the result are counted with it.
        runInBackground(
            this, idsAmong(result, ticked),
            [this, result, generation, count](const QList<qint64> &among) {
                m_selected = result;
                m_selectedGeneration = generation;
                wholeSelected(count, among);
                // A search typed meanwhile reads its rows again, marked.
                if (generation != m_window.generation())
                    startResult(false);
            },
            [this](const Failure &failure) { wholeSelectionFailed(m_failurePrefix, failure); });
    }

private:
    RowWindow<Row> m_window;
    qint64 (*m_keyOf)(const Row &);
    QString m_failurePrefix;
    Query m_shownQuery;   // the query of the result shown
    Query m_startedQuery; // the query of the result read last
    std::optional<Selected> m_selected;
    int m_selectedGeneration = -1;
};

} // namespace kavoru::ui
