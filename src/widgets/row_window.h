#pragma once

#include "core/async.h"
#include "core/failure.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace kavoru::ui {

// A window of a list's rows to read: those below the key `before` (from the top when unset),
// `skip` of them passed over first, at most `limit`. Keys grow with each new row; a list is
// newest first.
struct WindowRequest {
    std::optional<qint64> before;
    qint64 skip = 0;
    int limit = 0;
};

// The rows of one list result that the view shows, read a page at a time as it scrolls, never
// the whole result. A result starts with its first page (shown at once) and its count, read
// beside it; a page further down is read below the last key of the page above it (a keyset
// page), or, far from any page read, below the nearest key known, passing over the rows in
// between. Once a long result has settled, the keys at every page's end are read in one pass
// in the background, so a jump anywhere reads one page. Everything runs on the I/O pool; the
// callbacks run on the owner's thread, for the current result only.
template <typename Row> class RowWindow
{
public:
    // What a result reads, for the worker threads: everything captured by value.
    struct Reader {
        std::function<QList<Row>(const WindowRequest &)> page;
        std::function<qint64(qint64 top)> count; // the rows up to the key `top`
        std::function<QList<qint64>(qint64 top, int every)> keys;
    };
    struct Callbacks {
        std::function<void()> reset;                        // a new result's first page is in
        std::function<void(int before, int after)> resized; // the number of rows changed
        std::function<void(int first, int last)> loaded;    // rows read
        std::function<void(const Failure &, bool first)> failed;
    };

    RowWindow(QObject *owner, qint64 (*keyOf)(const Row &), int pageSize = 100)
        : m_owner(owner)
        , m_keyOf(keyOf)
        , m_pageSize(pageSize)
    { }

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // Starts reading a new result; the rows of the previous one stay until its first page is in.
    void start(Reader reader)
    {
        m_reader = std::make_shared<Reader>(std::move(reader));
        const int generation = ++m_generation;
        m_pending = true;
        const auto read = m_reader;
        const int limit = m_pageSize;
        runInBackground(
            m_owner,
            [read, limit] {
                return read->page(WindowRequest{std::nullopt, 0, limit});
            },
            [this, generation](const QList<Row> &rows) {
                if (generation == m_generation)
                    firstPageIn(rows);
            },
            [this, generation](const Failure &failure) {
                if (generation != m_generation)
                    return;
                m_pending = false;
                if (m_callbacks.failed)
                    m_callbacks.failed(failure, true);
            });
    }

    int generation() const { return m_generation; }
    // True while a result asked for has not shown its first page.
    bool isPending() const { return m_pending; }
    // True when the number of rows is the engine's count (or the whole result is in).
    bool isCountKnown() const { return m_countKnown; }
    int rowCount() const { return m_rowCount; }
    // The newest row's key when the result was read first (nothing above it is part of it).
    std::optional<qint64> top() const { return m_top; }

    const Row *rowAt(int row) const
    {
        if (row < 0 || row >= m_rowCount)
            return nullptr;
        const auto it = m_pages.constFind(row / m_pageSize);
        if (it == m_pages.constEnd() || row % m_pageSize >= it->size())
            return nullptr;
        return &it->at(row % m_pageSize);
    }

    // The row of `key` among the rows read, or -1.
    int rowOfKey(qint64 key) const
    {
        for (auto it = m_pages.constBegin(); it != m_pages.constEnd(); ++it)
            for (int i = 0; i < it->size(); ++i)
                if (m_keyOf(it->at(i)) == key)
                    return it.key() * m_pageSize + i;
        return -1;
    }

    // The rows read from the top on, up to the first that is not.
    QList<Row> leadingRows() const
    {
        QList<Row> rows;
        for (int page = 0; m_pages.contains(page); ++page) {
            rows << m_pages.value(page);
            if (m_pages.value(page).size() < m_pageSize)
                break;
        }
        return rows.mid(0, m_rowCount);
    }

    // The view shows `row`, which is not read yet: its page (and the ones beside it) are read
    // soon, together with any other rows asked for meanwhile.
    void want(int row) const
    {
        if (row < 0 || row >= m_rowCount || m_pending)
            return;
        m_wanted.insert(row / m_pageSize);
        m_lastWanted = row / m_pageSize;
        if (!m_fetchQueued) {
            m_fetchQueued = true;
            QTimer::singleShot(0, m_owner, [this] { const_cast<RowWindow *>(this)->fetchWanted(); });
        }
    }

    // Reads the page of `row` now (when it is not read or on its way).
    void fetchRow(int row)
    {
        if (row >= 0 && row < m_rowCount)
            fetchPages({row / m_pageSize});
    }

private:
    void firstPageIn(const QList<Row> &rows)
    {
        m_pending = false;
        m_pages.clear();
        m_recent.clear();
        m_bounds.clear();
        m_inFlight.clear();
        m_wanted.clear();
        m_keysAsked = false;
        m_pages.insert(0, rows);
        m_recent << 0;
        m_top = rows.isEmpty() ? std::nullopt : std::optional<qint64>(m_keyOf(rows.first()));
        if (!rows.isEmpty())
            m_bounds.insert(0, m_keyOf(rows.last()));
        m_rowCount = int(rows.size());
        // A first page not full holds the whole result; else the rows are counted up to its
        // first row, so the count and the pages see the same result.
        m_countKnown = rows.size() < m_pageSize;
        if (m_callbacks.reset)
            m_callbacks.reset();
        if (m_countKnown)
            return;
        const int generation = m_generation;
        const auto read = m_reader;
        runInBackground(
            m_owner, [read, top = *m_top] { return read->count(top); },
            [this, generation](qint64 count) {
                if (generation == m_generation)
                    countIn(count);
            },
            [this, generation](const Failure &failure) {
                if (generation == m_generation && m_callbacks.failed)
                    m_callbacks.failed(failure, false);
            });
    }

    void countIn(qint64 count)
    {
        m_countKnown = true;
        resize(int(std::max<qint64>(count, m_rowCount)));
        askKeysLater();
    }

    void resize(int rows)
    {
        if (rows == m_rowCount)
            return;
        const int before = m_rowCount;
        m_rowCount = rows;
        if (m_callbacks.resized)
            m_callbacks.resized(before, rows);
    }

    // A long result reads the keys of every page's end once it settled (the doctor stopped
    // typing): from then on a jump reads one page, wherever it lands.
    void askKeysLater()
    {
        if (m_keysAsked || m_rowCount <= kKeysFrom * m_pageSize || !m_top)
            return;
        m_keysAsked = true;
        const int generation = m_generation;
        QTimer::singleShot(kKeysDelayMs, m_owner, [this, generation] {
            if (generation != m_generation)
                return;
            const auto read = m_reader;
            runInBackground(
                m_owner, [read, top = *m_top, every = m_pageSize] { return read->keys(top, every); },
                [this, generation](const QList<qint64> &keys) {
                    if (generation != m_generation)
                        return;
                    for (int i = 0; i < keys.size(); ++i)
                        m_bounds.insert(i, keys.at(i));
                },
                [this, generation](const Failure &) {
                    // Jumps pass over rows instead, as before the keys were asked for.
                    if (generation == m_generation)
                        m_keysAsked = false;
                });
        });
    }

    void fetchWanted()
    {
        m_fetchQueued = false;
        // The pages shown first, then those beside them: scrolling on shows rows at once.
        QList<int> shown;
        QList<int> beside;
        for (int page : std::as_const(m_wanted)) {
            shown << page;
            for (int next : {page + 1, page - 1})
                if (!m_wanted.contains(next) && !beside.contains(next))
                    beside << next;
        }
        std::sort(shown.begin(), shown.end());
        m_wanted.clear();
        fetchPages(shown);
        fetchPages(beside);
    }

    // Reads `pages` (those not read nor on their way) in one piece of background work, in
    // that order: one hand-over to the pool and back.
    void fetchPages(const QList<int> &pages)
    {
        QList<std::pair<int, WindowRequest>> requests;
        for (int page : pages) {
            if (m_pending || page < 0 || page * m_pageSize >= m_rowCount || m_pages.contains(page)
                || m_inFlight.contains(page))
                continue;
            WindowRequest request;
            request.limit = m_pageSize;
            // Below the end of the page above, or of the nearest one known above it (rows in
            // between passed over); the first page below the top the result started with.
            int known = page - 1;
            while (known >= 0 && !m_bounds.contains(known))
                --known;
            if (known >= 0)
                request.before = m_bounds.value(known);
            else if (m_top)
                request.before = *m_top + 1;
            request.skip = qint64(page - 1 - known) * m_pageSize;
            m_inFlight.insert(page);
            requests.append({page, request});
        }
        if (requests.isEmpty())
            return;
        const int generation = m_generation;
        const auto read = m_reader;
        runInBackground(
            m_owner,
            [read, requests] {
                QList<QList<Row>> pages;
                for (const auto &[page, request] : requests)
                    pages << read->page(request);
                return pages;
            },
            [this, generation, requests](const QList<QList<Row>> &pages) {
                if (generation != m_generation)
                    return;
                for (qsizetype i = 0; i < requests.size(); ++i)
                    pageIn(requests.at(i).first, pages.at(i));
            },
            [this, generation, requests](const Failure &failure) {
                if (generation != m_generation)
                    return;
                for (const auto &request : requests)
                    m_inFlight.remove(request.first);
                if (m_callbacks.failed)
                    m_callbacks.failed(failure, false);
            });
    }

    void pageIn(int page, const QList<Row> &rows)
    {
        m_inFlight.remove(page);
        m_pages.insert(page, rows);
        m_recent.removeOne(page);
        m_recent << page;
        if (!rows.isEmpty())
            m_bounds.insert(page, m_keyOf(rows.last()));
        evict();
        const int first = page * m_pageSize;
        if (rows.size() < m_pageSize && first + int(rows.size()) < m_rowCount) {
            // The end came sooner than counted: rows were deleted meanwhile.
            resize(first + int(rows.size()));
        } else if (first + int(rows.size()) > m_rowCount) {
            resize(first + int(rows.size()));
        }
        if (!rows.isEmpty() && m_callbacks.loaded)
            m_callbacks.loaded(first, first + int(rows.size()) - 1);
    }

    // Keeps the pages read last (those the view is showing among them).
    void evict()
    {
        while (m_recent.size() > kPagesKept) {
            int farthest = 0;
            for (int i = 1; i < m_recent.size(); ++i)
                if (std::abs(m_recent.at(i) - m_lastWanted) > std::abs(m_recent.at(farthest) - m_lastWanted))
                    farthest = i;
            m_pages.remove(m_recent.takeAt(farthest));
        }
    }

    static constexpr int kPagesKept = 40;
    static constexpr int kKeysFrom = 20; // pages
    static constexpr int kKeysDelayMs = 400;

    QPointer<QObject> m_owner;
    qint64 (*m_keyOf)(const Row &);
    int m_pageSize;
    Callbacks m_callbacks;
    std::shared_ptr<Reader> m_reader;
    int m_generation = 0;
    bool m_pending = false;
    bool m_countKnown = false;
    int m_rowCount = 0;
    std::optional<qint64> m_top;
    QHash<int, QList<Row>> m_pages;
    QList<int> m_recent;        // pages read, the last read last
    QMap<int, qint64> m_bounds; // the key of each page's last row
    QSet<int> m_inFlight;
    bool m_keysAsked = false;
    mutable QSet<int> m_wanted;
    mutable int m_lastWanted = 0;
    mutable bool m_fetchQueued = false;
};

} // namespace kavoru::ui
