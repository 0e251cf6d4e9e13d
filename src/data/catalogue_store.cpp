/*
 * Reads and edits the master data: categories, usage instructions and medicines. Each public call
 * that touches the database opens its own connection, and changes run inside one writer
 * transaction through write(). An edit compares the row with the values and stamp the caller
 * loaded, and writes only if they still agree. The medicine list, its count, its page keys and the
 * deletion of a whole result build their filter in medicineSource(), so they agree on which rows
 * belong to a query.
 */
#include "data/catalogue_store.h"

#include "data/database_helper.h"
#include "data/search_index.h"

#include <QHash>

namespace kavoru {
namespace {

// Runs `body` in a writer transaction on a connection of its own.
template <typename Body> auto write(const QString &dbPath, Body &&body)
{
    // The connection lives until the transaction has ended, and the body's own result is passed
    // back to the caller.
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    return db::writeTransaction(connection, std::forward<Body>(body));
}

const db::RowCheck &categoryCheck()
{
    static const db::RowCheck check(QLatin1StringView("categories"), {QLatin1StringView("name")});
    return check;
}

const db::RowCheck &instructionCheck()
{
    static const db::RowCheck check(QLatin1StringView("usage_instructions"), {QLatin1StringView("instruction_text")});
    return check;
}

const db::RowCheck &medicineCheck()
{
    // The order of these columns is a contract: medicineVersion() lists its values in the same
    // order, and a column added here needs its value added there too.
    static const db::RowCheck check(
        QLatin1StringView("medicines"),
        {QLatin1StringView("name_1"), QLatin1StringView("name_2"), QLatin1StringView("category_id")});
    return check;
}

QString categoryText(std::optional<qint64> categoryId)
{
    // No category gives a null text, which medicineOf() turns back into no category because it
    // does not parse as a number; category 12 travels as "12".
    return categoryId ? QString::number(*categoryId) : QString();
}

db::RowVersion medicineVersion(const Medicine &m)
{
    return {{m.name1, m.name2.value_or(QString()), categoryText(m.categoryId)}, m.changedAt};
}

qint64 insertText(const QString &dbPath, const QString &sql, const db::RowCheck &check, const QString &text)
{
    return write(dbPath, [&](db::Connection &c) {
        // The id is known only after the insert has run, so the stamp follows it, within the same
        // transaction.
        db::Statement insert = c.prepareInsert(sql);
        insert.bind(1, text).run();
        const qint64 id = insert.insertedId();
        check.stamp(c, id);
        return id;
    });
}

// An edit of one text column: checked against `loaded`, then written and stamped.
db::EditResult updateText(const QString &dbPath, const db::RowCheck &check, qint64 id, const db::RowVersion &loaded,
                          const QString &text)
{
    // The SQL is put together from the check's table and its first column, so this suits a check
    // of one text column. Only those names enter the SQL; the text and the id are bound.
    const QString sql = QStringLiteral("UPDATE ") + check.table() + QStringLiteral(" SET ")
                        + check.columns().constFirst() + QStringLiteral(" = ? WHERE id = ?");
    return write(dbPath, [&](db::Connection &c) -> db::EditResult {
        // Check and write share one transaction, so another writer cannot slip in between them. A
        // conflict is returned with nothing written; nullopt means the edit was saved.
        if (db::EditResult conflict = check.verify(c, id, loaded))
            return conflict;
        c.prepare(sql).bind(1, text).bind(2, id).run();
        check.stamp(c, id);
        return std::nullopt;
    });
}

void bindCategory(db::Statement &s, int index, std::optional<qint64> categoryId)
{
    // The column is nullable: a medicine without a category stores NULL, not 0.
    if (categoryId)
        s.bind(index, *categoryId);
    else
        s.bindNull(index);
}

} // namespace

QList<Category> CatalogueStore::loadCategories(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    QList<Category> rows;
    // The stamp is read along with the row, since a later edit has to hand it back to be compared.
    // Higher ids come first.
    db::Statement s = c.prepare(QStringLiteral("SELECT id, name, %1 FROM categories ORDER BY id DESC")
                                    .arg(db::RowCheck::stampExpression(c, categoryCheck().table())));
    while (s.step())
        rows.append({s.integer(0), s.textOrEmpty(1), s.text(2)});
    return rows;
}

QList<UsageInstruction> CatalogueStore::loadUsageInstructions(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    QList<UsageInstruction> rows;
    db::Statement s =
        c.prepare(QStringLiteral("SELECT id, instruction_text, %1 FROM usage_instructions ORDER BY id DESC")
                      .arg(db::RowCheck::stampExpression(c, instructionCheck().table())));
    while (s.step())
        rows.append({s.integer(0), s.textOrEmpty(1), s.text(2)});
    return rows;
}

namespace {

db::ListSource medicineSource(db::Connection &c, const QString &dbPath, const MedicineQuery &query, bool forPage,
                              bool allowDriven = true)
{
    // The alias "m" has to match the one used in the joins, conditions and column lists of this
    // file.
    search::TextSearch text(c, dbPath, search::medicines(), QLatin1StringView("m"));
    text.require({QLatin1StringView("name_1"), QLatin1StringView("name_2")}, query.text);
    // With `allowDriven` false the index may not lead the query, which rules out the index-only
    // form below as well.
    const bool driven = allowDriven && text.usesIndex();
    db::ListSource source;
    // The search index alone can answer when it covers the whole text filter and nothing else is
    // needed. A page needs the medicine's columns, and a category filter needs m.category_id, so
    // both take the longer way.
    if (!forPage && driven && text.onlyIndex() && !query.categoryId) {
        text.applyIndexOnly(source);
        return source;
    }
    // Only a page shows category names, so counts and key lists are spared the join. It is an
    // outer join because a medicine without a category must stay in the list.
    text.setFrom(source, forPage ? QStringLiteral(" LEFT OUTER JOIN categories c ON c.id = m.category_id") : QString(),
                 driven);
    if (query.categoryId)
        source.add(QStringLiteral("m.category_id = ?"), {*query.categoryId});
    text.apply(source, driven);
    return source;
}

} // namespace

QList<MedicineEntry> CatalogueStore::loadMedicinePage(const QString &dbPath, const MedicineQuery &query,
                                                      const PageRequest &page,
                                                      const std::optional<SelectedResult<MedicineQuery>> &selected)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    QString columns = QStringLiteral("m.id, m.name_1, m.name_2, m.category_id, c.name, %1")
                          .arg(db::RowCheck::stampExpression(c, medicineCheck().table(), QLatin1StringView("m")));
    QList<db::Value> columnValues;
    if (selected) {
        // Only the condition and values of this source are used, inside a column of the page's own
        // query. It therefore must not lean on a FROM part of its own, hence `allowDriven` false.
        const db::ListSource whole = medicineSource(c, dbPath, selected->query, false, false);
        // Marks rows that belong to the selected result. With top 120, a matching medicine 100
        // gives 1, while medicine 121 gives 0 even if it matches, because it lies above the
        // selection's top.
        columns += QStringLiteral(", CASE WHEN m.id <= ? AND %1 THEN 1 ELSE 0 END").arg(whole.condition());
        // The values follow the order of the placeholders: first `top`, then those of the
        // condition.
        columnValues << selected->top << whole.values;
    }
    QList<MedicineEntry> rows;
    rows.reserve(page.limit);
    // A category's name is the same text on every medicine that names it: share it.
    QHash<qint64, QString> categoryNames;
    // The callback reads columns by position, so keep its indexes in step with `columns`. Column 6
    // exists only when there is a selection.
    db::readPage(c, medicineSource(c, dbPath, query, true), columns, columnValues, page, [&](const db::Statement &s) {
        MedicineEntry row;
        row.id = s.integer(0);
        row.name1 = s.text(1);
        row.name2 = s.text(2);
        if (!s.isNull(3)) {
            row.categoryId = s.integer(3);
            // The name is taken from the first row that has this category; later rows reuse that
            // text.
            auto it = categoryNames.find(*row.categoryId);
            if (it == categoryNames.end())
                it = categoryNames.insert(*row.categoryId, s.text(4));
            row.categoryName = *it;
        }
        row.changedAt = s.text(5);
        if (selected)
            row.inSelectedResult = s.integer(6) != 0;
        rows.append(std::move(row));
    });
    return rows;
}

qint64 CatalogueStore::countMedicines(const QString &dbPath, const MedicineQuery &query, std::optional<qint64> top)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    return db::countRows(c, medicineSource(c, dbPath, query, false), top);
}

QList<qint64> CatalogueStore::medicinePageKeys(const QString &dbPath, const MedicineQuery &query, qint64 top, int every)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    return db::everyNthKey(c, medicineSource(c, dbPath, query, false), top, every);
}

QList<qint64> CatalogueStore::medicineIdsAmong(const QString &dbPath, const MedicineQuery &query, qint64 top,
                                               const QList<qint64> &ids)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    // The ids are tested against the filter with `allowDriven` false, so the index-only form is
    // not used here.
    return db::keysAmong(c, medicineSource(c, dbPath, query, false, false), top, ids);
}

qint64 CatalogueStore::deleteMedicineSelection(const QString &dbPath, const MedicineSelection &selection)
{
    // The exceptions apply to the "all" part; ids listed singly are deleted whether or not they
    // appear here.
    const QSet<qint64> kept(selection.except.cbegin(), selection.except.cend());
    return write(dbPath, [&](db::Connection &t) {
        // Single ids go first and the whole result second, in one transaction. If ids holds 5 and
        // 9 and the result covers 7 and 9, then 9 is already gone at the second step and is
        // counted once.
        qint64 deleted = db::deleteIds(t, QLatin1StringView("medicines"), selection.ids);
        if (selection.all)
            deleted += db::deleteRows(t, medicineSource(t, dbPath, selection.all->query, false),
                                      QLatin1StringView("medicines"), selection.all->top, kept);
        return deleted;
    });
}

qint64 CatalogueStore::addCategory(const QString &dbPath, const QString &name)
{
    return insertText(dbPath, QStringLiteral("INSERT INTO categories (name) VALUES (?)"), categoryCheck(), name);
}

qint64 CatalogueStore::addUsageInstruction(const QString &dbPath, const QString &text)
{
    return insertText(dbPath, QStringLiteral("INSERT INTO usage_instructions (instruction_text) VALUES (?)"),
                      instructionCheck(), text);
}

Medicine CatalogueStore::addMedicine(const QString &dbPath, Medicine medicine)
{
    // `medicine` is the caller's copy: the body reads it by reference, and the new id is filled in
    // once the write has returned.
    medicine.id = write(dbPath, [&](db::Connection &c) {
        db::Statement s =
            c.prepareInsert(QStringLiteral("INSERT INTO medicines (name_1, name_2, category_id) VALUES (?, ?, ?)"));
        s.bind(1, medicine.name1).bind(2, medicine.name2);
        bindCategory(s, 3, medicine.categoryId);
        s.run();
        const qint64 id = s.insertedId();
        medicineCheck().stamp(c, id);
        return id;
    });
    return medicine;
}

db::EditResult CatalogueStore::updateCategory(const QString &dbPath, const Category &loaded, const QString &name)
{
    // The expected version holds one value, matching the single column of categoryCheck().
    return updateText(dbPath, categoryCheck(), loaded.id, {{loaded.name}, loaded.changedAt}, name);
}

db::EditResult CatalogueStore::updateUsageInstruction(const QString &dbPath, const UsageInstruction &loaded,
                                                      const QString &text)
{
    return updateText(dbPath, instructionCheck(), loaded.id, {{loaded.text}, loaded.changedAt}, text);
}

db::EditResult CatalogueStore::updateMedicine(const QString &dbPath, const Medicine &loaded, const Medicine &edited)
{
    // Built from `loaded`, not `edited`: the check asks whether the stored row is still what the
    // user began with.
    const db::RowVersion expected = medicineVersion(loaded);
    return write(dbPath, [&](db::Connection &c) -> db::EditResult {
        if (db::EditResult conflict = medicineCheck().verify(c, loaded.id, expected))
            return conflict;
        db::Statement s =
            c.prepare(QStringLiteral("UPDATE medicines SET name_1 = ?, name_2 = ?, category_id = ? WHERE id = ?"));
        s.bind(1, edited.name1).bind(2, edited.name2);
        bindCategory(s, 3, edited.categoryId);
        // The row is chosen by the loaded id, the same one that was verified and is stamped below;
        // edited.id is not used.
        s.bind(4, loaded.id);
        s.run();
        medicineCheck().stamp(c, loaded.id);
        return std::nullopt;
    });
}

Category CatalogueStore::categoryOf(qint64 id, const db::RowVersion &row)
{
    // Takes the first value as the name, in the column order of categoryCheck(); a version without
    // values gives an empty name.
    return {id, row.values.value(0, QString(QLatin1String(""))), row.changedAt};
}

UsageInstruction CatalogueStore::usageInstructionOf(qint64 id, const db::RowVersion &row)
{
    return {id, row.values.value(0, QString(QLatin1String(""))), row.changedAt};
}

Medicine CatalogueStore::medicineOf(qint64 id, const db::RowVersion &row)
{
    Medicine m;
    m.id = id;
    m.name1 = row.values.value(MedicineName1);
    const QString name2 = row.values.value(MedicineName2);
    // A null text means the medicine has no second name, while an empty one that is not null is
    // kept as a value.
    if (!name2.isNull())
        m.name2 = name2;
    bool ok = false;
    // The reverse of categoryText(): "12" gives category 12, and a null or missing text fails to
    // parse and leaves the category unset.
    const qint64 category = row.values.value(MedicineCategory).toLongLong(&ok);
    if (ok)
        m.categoryId = category;
    m.changedAt = row.changedAt;
    return m;
}

} // namespace kavoru
