#include "data/catalogue_store.h"

#include "data/database_helper.h"

#include <QHash>

namespace kavoru {
namespace {

// Runs `body` in a writer transaction on a connection of its own.
template <typename Body>
auto write(const QString &dbPath, Body &&body)
{
    db::Connection connection = DatabaseHelper::openDatabase(dbPath);
    return db::writeTransaction(connection, std::forward<Body>(body));
}

qint64 insertText(const QString &dbPath, const QString &sql, const QString &text)
{
    return write(dbPath, [&](db::Connection &c) {
        db::Statement insert = c.prepareInsert(sql);
        insert.bind(1, text).run();
        return insert.insertedId();
    });
}

void updateText(const QString &dbPath, const QString &sql, qint64 id, const QString &text)
{
    write(dbPath, [&](db::Connection &c) { c.prepare(sql).bind(1, text).bind(2, id).run(); });
}

void bindCategory(db::Statement &s, int index, std::optional<qint64> categoryId)
{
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
    db::Statement s = c.prepare(QStringLiteral("SELECT id, name FROM categories ORDER BY id DESC"));
    while (s.step())
        rows.append({s.integer(0), s.textOrEmpty(1)});
    return rows;
}

QList<UsageInstruction> CatalogueStore::loadUsageInstructions(const QString &dbPath)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    QList<UsageInstruction> rows;
    db::Statement s = c.prepare(
        QStringLiteral("SELECT id, instruction_text FROM usage_instructions ORDER BY id DESC"));
    while (s.step())
        rows.append({s.integer(0), s.textOrEmpty(1)});
    return rows;
}

void CatalogueStore::loadMedicineListing(const QString &dbPath, MedicineListing &listing)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    {
        db::Statement s = c.prepare(QStringLiteral("SELECT id, name FROM categories ORDER BY id DESC"));
        while (s.step())
            listing.categories.append({s.integer(0), s.textOrEmpty(1)});
        listing.categoriesRead = true;
    }

    // Sized up front: the catalogue may hold tens of thousands of medicines.
    listing.medicines.reserve(c.scalar(QStringLiteral("SELECT COUNT(*) FROM medicines")));
    // A category's name is the same text on every medicine that names it: share it.
    QHash<qint64, QString> categoryNames;
    db::Statement s = c.prepare(QStringLiteral(
        "SELECT m.id, m.name_1, m.name_2, m.category_id, c.name AS category_name "
        "FROM medicines m LEFT OUTER JOIN categories c ON c.id = m.category_id "
        "ORDER BY m.id DESC"));
    while (s.step()) {
        MedicineEntry row;
        row.id = s.integer(0);
        row.name1 = s.text(1);
        row.name2 = s.text(2);
        if (!s.isNull(3)) {
            row.categoryId = s.integer(3);
            auto it = categoryNames.find(*row.categoryId);
            if (it == categoryNames.end())
                it = categoryNames.insert(*row.categoryId, s.text(4));
            row.categoryName = *it;
        }
        listing.medicines.append(std::move(row));
    }
}

qint64 CatalogueStore::addCategory(const QString &dbPath, const QString &name)
{
    return insertText(dbPath, QStringLiteral("INSERT INTO categories (name) VALUES (?)"), name);
}

qint64 CatalogueStore::addUsageInstruction(const QString &dbPath, const QString &text)
{
    return insertText(dbPath,
                      QStringLiteral("INSERT INTO usage_instructions (instruction_text) VALUES (?)"),
                      text);
}

Medicine CatalogueStore::addMedicine(const QString &dbPath, Medicine medicine)
{
    medicine.id = write(dbPath, [&](db::Connection &c) {
        db::Statement s = c.prepareInsert(
            QStringLiteral("INSERT INTO medicines (name_1, name_2, category_id) VALUES (?, ?, ?)"));
        s.bind(1, medicine.name1).bind(2, medicine.name2);
        bindCategory(s, 3, medicine.categoryId);
        s.run();
        return s.insertedId();
    });
    return medicine;
}

void CatalogueStore::updateCategory(const QString &dbPath, qint64 id, const QString &name)
{
    updateText(dbPath, QStringLiteral("UPDATE categories SET name = ? WHERE id = ?"), id, name);
}

void CatalogueStore::updateUsageInstruction(const QString &dbPath, qint64 id, const QString &text)
{
    updateText(dbPath, QStringLiteral("UPDATE usage_instructions SET instruction_text = ? WHERE id = ?"),
               id, text);
}

void CatalogueStore::updateMedicine(const QString &dbPath, const Medicine &medicine)
{
    write(dbPath, [&](db::Connection &c) {
        db::Statement s = c.prepare(QStringLiteral(
            "UPDATE medicines SET name_1 = ?, name_2 = ?, category_id = ? WHERE id = ?"));
        s.bind(1, medicine.name1).bind(2, medicine.name2);
        bindCategory(s, 3, medicine.categoryId);
        s.bind(4, medicine.id);
        s.run();
    });
}

} // namespace kavoru
