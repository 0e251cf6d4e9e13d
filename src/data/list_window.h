#pragma once

#include "data/connection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace kavoru {

// A window of a list's rows, in the list's order: newest first, by a key that only grows as
// rows are added (the rows' ids). The rows below `before` (from the top when unset), `skip` of
// them passed over first, at most `limit`. A list reads the window its view shows and the next
// one below the last key it has (a keyset page): rows another computer adds meanwhile come
// above the top and move nothing the list already shows.
struct PageRequest {
    std::optional<qint64> before;
    qint64 skip = 0;
    int limit = 100;
};

// A result selected whole ("select all"): the rows `query` finds up to `top`, the newest of
// them when it was selected (a row added since is not part of it).
template <typename Query> struct SelectedResult {
    Query query;
    qint64 top = 0;
};

// What a list's bulk action acts on: the ids ticked one by one and, after "select all", every
// row of a result as it was then, but those unticked since (`except`). Nothing holds every id
// of such a result.
template <typename Query> struct ListSelection {
    QList<qint64> ids;
    std::optional<SelectedResult<Query>> all;
    QList<qint64> except;
};

} // namespace kavoru

namespace kavoru::db {

// A parameter's value.
using Value = std::variant<QString, qint64>;

// The parts of a list's statements: where its rows come from (tables and joins), the key that
// orders them (newest first) and the conditions a row passes, with their parameters in the
// order the conditions take them. Table and column names are fixed names of the schema; every
// value from outside is a parameter.
struct ListSource {
    QString from;
    QString key;
    QStringList where;
    QList<Value> values;

    void add(const QString &condition, const QList<Value> &conditionValues = {});
    // The conditions joined, "1 = 1" for none.
    QString condition() const;
};

// Binds `values` from parameter `first` on; returns the next parameter's index.
int bindValues(Statement &statement, const QList<Value> &values, int first = 1);

// Reads the window `request` of `source`: `columns` of each row (whose parameters, when they
// take any, are `columnValues`), newest first; `read` is called with the statement at each row.
void readPage(Connection &connection, const ListSource &source, const QString &columns,
              const QList<Value> &columnValues, const PageRequest &request,
              const std::function<void(const Statement &)> &read);

// How many rows `source` holds (up to the key `top` when given).
qint64 countRows(Connection &connection, const ListSource &source, std::optional<qint64> top = {});

// The keys of the rows at positions every - 1, 2 * every - 1, ... of `source`, counted from
// the row `top` (the list's newest row as it was read first) down: the places a list can start
// a window from anywhere without passing over rows. One pass over the result.
QList<qint64> everyNthKey(Connection &connection, const ListSource &source, qint64 top, int every);

// The ids among `ids` that `source` holds up to `top`.
QList<qint64> keysAmong(Connection &connection, const ListSource &source, qint64 top, const QList<qint64> &ids);

// Inside the caller's writer transaction: deletes from `table` (by its `id`) every row of
// `source` up to `top` but those in `kept`, reading the keys a chunk at a time. The number
// deleted.
qint64 deleteRows(Connection &connection, const ListSource &source, QLatin1StringView table, qint64 top,
                  const QSet<qint64> &kept);

// Inside the caller's writer transaction: deletes the rows of `table` whose id is in `ids`, a
// batch of them to a statement. The number deleted.
qint64 deleteIds(Connection &connection, QLatin1StringView table, const QList<qint64> &ids);

} // namespace kavoru::db
