/*
 * Loads, edits and sets up the doctor's profile, which is always the row of doctor_profile with
 * the lowest id. No state is kept between calls: the caller holds the DoctorProfile from loadFirst
 * and hands it to saveProfile as the record of what the edit started from. A save compares, writes
 * and stamps inside one transaction, and a conflict it returns can go through profileOf to become
 * the `loaded` of a second save. One column order, name_en to address_local, runs through the
 * check, the bound parameters and the conflict's indexes, so a change to it must be made in all of
 * them.
 */
#include "data/profile_store.h"

#include "data/database_helper.h"

namespace kavoru {
namespace {

// The six edited texts, in ProfileTexts' order.
const db::RowCheck &profileCheck()
{
    // Built once, on the first call. The position in this list is what RowConflict::changedColumns
    // reports, so index 4 means phone.
    static const db::RowCheck check(QLatin1StringView("doctor_profile"),
                                    {QLatin1StringView("name_en"), QLatin1StringView("name_local"),
                                     QLatin1StringView("specialty_en"), QLatin1StringView("specialty_local"),
                                     QLatin1StringView("phone"), QLatin1StringView("address_local")});
    return check;
}

// Must list as many values as profileCheck() has columns, in the same order: verify throws on a
// different count, but a swapped pair would be compared with the wrong columns unnoticed.
db::RowVersion versionOf(const ProfileTexts &t, const QString &changedAt)
{
    return {{t.nameEn, t.nameLocal, t.specialtyEn, t.specialtyLocal, t.phone, t.addressLocal}, changedAt};
}

// The first row as the engine returns it (no ordering), read on an open connection.
std::optional<DoctorProfile> readFirst(db::Connection &connection)
{
    // The tenth expression is the stamp column, or a plain NULL in a table without it, so index 9
    // exists in the result either way.
    db::Statement s = connection.prepare(
        QStringLiteral("SELECT id, username, password, name_en, name_local, specialty_en, specialty_local, "
                       "phone, address_local, %1 FROM doctor_profile ORDER BY id LIMIT 1")
            .arg(db::RowCheck::stampExpression(connection, profileCheck().table())));
    if (!s.step())
        return std::nullopt;
    DoctorProfile row;
    row.id = s.integer(0);
    row.username = s.optionalText(1);
    row.password = s.optionalText(2);
    row.nameEn = s.optionalText(3);
    row.nameLocal = s.optionalText(4);
    row.specialtyEn = s.optionalText(5);
    row.specialtyLocal = s.optionalText(6);
    row.phone = s.optionalText(7);
    row.addressLocal = s.optionalText(8);
    row.changedAt = s.text(9);
    return row;
}

// Binds the six profile texts from `first` on, in the column order name_en, name_local,
// specialty_en, specialty_local, phone, address_local.
db::Statement &bindTexts(db::Statement &s, int first, const ProfileTexts &t)
{
    // With `first` 1 this fills parameters 1 to 6 and leaves 7 for the id in saveProfile; with 3
    // it fills 3 to 8, after the login, in writeSetupProfile.
    return s.bind(first, t.nameEn)
        .bind(first + 1, t.nameLocal)
        .bind(first + 2, t.specialtyEn)
        .bind(first + 3, t.specialtyLocal)
        .bind(first + 4, t.phone)
        .bind(first + 5, t.addressLocal);
}

} // namespace

std::optional<DoctorProfile> ProfileStore::loadFirst(const QString &dbPath)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(dbPath);
    // Read without a lock that outlasts the call, so the row may be changed while the user edits
    // it. saveProfile finds that out by comparing.
    std::optional<DoctorProfile> row = readFirst(connection);
    connection.close();
    return row;
}

ProfileTexts DoctorProfile::texts() const
{
    // NULL and empty become the same here, which costs the conflict check nothing, since
    // RowCheck::sameValue treats them as equal too.
    const QString none(QLatin1String(""));
    return {nameEn.value_or(none),         nameLocal.value_or(none), specialtyEn.value_or(none),
            specialtyLocal.value_or(none), phone.value_or(none),     addressLocal.value_or(none)};
}

db::EditResult ProfileStore::saveProfile(const QString &dbPath, const std::optional<DoctorProfile> &loaded,
                                         const ProfileTexts &texts)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(dbPath);
    // For a loaded row the check and the UPDATE must share this transaction: otherwise another
    // computer could store a change between the two and lose it.
    const db::EditResult result = db::writeTransaction(connection, [&](db::Connection &c) -> db::EditResult {
        if (loaded) {
            // Compares the stored row with what was loaded, not with the new texts. If phone was
            // loaded as "12" and now reads "15", the conflict lists column 4 and the UPDATE below
            // is never prepared.
            if (db::EditResult conflict =
                    profileCheck().verify(c, loaded->id, versionOf(loaded->texts(), loaded->changedAt)))
                return conflict;
            db::Statement update =
                c.prepare(QStringLiteral("UPDATE doctor_profile SET name_en = ?, name_local = ?, specialty_en = ?, "
                                         "specialty_local = ?, phone = ?, address_local = ? WHERE id = ?"));
            bindTexts(update, 1, texts).bind(7, loaded->id);
            update.run();
            profileCheck().stamp(c, loaded->id);
            return std::nullopt;
        }
        // None was loaded: a profile another computer made meanwhile is theirs, not ours to
        // overwrite.
        if (const std::optional<DoctorProfile> row = readFirst(c)) {
            // With nothing loaded, the starting point counts as six empty texts, so each text that
            // is filled now is listed as changed. A row with only name_en and phone gives 0 and 4;
            // a row with no texts is still a conflict, with an empty list.
            db::RowConflict conflict;
            conflict.kind = db::RowConflict::Kind::Changed;
            conflict.id = row->id;
            conflict.theirs = versionOf(row->texts(), row->changedAt);
            for (int i = 0; i < conflict.theirs.values.size(); ++i)
                if (!conflict.theirs.values.at(i).isEmpty())
                    conflict.changedColumns.append(i);
            conflict.changedAt = db::RowCheck::parseStamp(row->changedAt);
            return conflict;
        }
        // username and password stay NULL in the new row, so the first changePassword on it asks
        // for no matching current password.
        db::Statement insert = c.prepareInsert(
            QStringLiteral("INSERT INTO doctor_profile (name_en, name_local, specialty_en, specialty_local, "
                           "phone, address_local) VALUES (?, ?, ?, ?, ?, ?)"));
        bindTexts(insert, 1, texts);
        insert.run();
        // The id exists only once the insert has run, so the stamp follows as a separate UPDATE in
        // the same transaction.
        profileCheck().stamp(c, insert.insertedId());
        return std::nullopt;
    });
    connection.close();
    return result;
}

std::optional<DoctorProfile> ProfileStore::profileOf(const db::RowConflict &conflict)
{
    // Without a loaded row the next saveProfile takes its insert branch; passing the lost id again
    // would only report Deleted again.
    if (conflict.kind == db::RowConflict::Kind::Deleted)
        return std::nullopt;
    DoctorProfile row;
    row.id = conflict.id;
    // Read by position in profileCheck()'s order. value() gives an empty text for a missing index,
    // where at() would require it to exist.
    const QList<QString> &v = conflict.theirs.values;
    row.nameEn = v.value(0);
    row.nameLocal = v.value(1);
    row.specialtyEn = v.value(2);
    row.specialtyLocal = v.value(3);
    row.phone = v.value(4);
    row.addressLocal = v.value(5);
    // Carried along so that the next verify measures a further change against this stamp and not
    // the older one.
    row.changedAt = conflict.theirs.changedAt;
    return row;
}

ProfileStore::PasswordChange ProfileStore::changePassword(const QString &dbPath, const QString &currentPassword,
                                                          const QString &newPassword)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(dbPath);
    const std::optional<DoctorProfile> row = readFirst(connection);
    if (!row)
        return PasswordChange::NoProfile;
    // NULL and empty fall into one case, and the test below then never hands an empty record to
    // verifyPassword.
    const QString stored = row->password.value_or(QString());
    if (!stored.isEmpty() && !DatabaseHelper::verifyPassword(currentPassword, stored).matches)
        return PasswordChange::WrongPassword;

    // Derived before the write so another computer is not kept waiting on the file meanwhile.
    const QString record = DatabaseHelper::hashPassword(newPassword);
    // The password is not among profileCheck()'s columns, so this write does not turn a profile
    // edit open elsewhere into a conflict.
    db::Statement update = connection.prepare(QStringLiteral("UPDATE doctor_profile SET password = ? WHERE id = ?"));
    update.bind(1, record).bind(2, row->id);
    update.run();
    connection.close();
    return PasswordChange::Changed;
}

void ProfileStore::writeSetupProfile(const QString &dbPath, const SetupProfile &profile)
{
    db::Connection connection = DatabaseHelper::openClinicDatabase(dbPath);
    // Derived ahead of the transaction, as in changePassword, to keep the slow work out of it.
    const QString record = DatabaseHelper::hashPassword(profile.password);
    db::writeTransaction(connection, [&](db::Connection &c) {
        std::optional<qint64> firstId;
        {
            // The inner block destroys the select before the write is prepared, so no read of the
            // table is still open then.
            db::Statement select = c.prepare(QStringLiteral("SELECT id FROM doctor_profile ORDER BY id LIMIT 1"));
            if (select.step())
                firstId = select.integer(0);
        }
        // Both statements take username and password as 1 and 2 and the texts as 3 to 8, so the
        // binding below serves either. Only the UPDATE has a ninth parameter, the id.
        const QString sql = firstId ? QStringLiteral("UPDATE doctor_profile SET username = ?, password = ?, "
                                                     "name_en = ?, name_local = ?, specialty_en = ?, "
                                                     "specialty_local = ?, phone = ?, address_local = ? "
                                                     "WHERE id = ?")
                                    : QStringLiteral("INSERT INTO doctor_profile (username, password, name_en, "
                                                     "name_local, specialty_en, specialty_local, phone, "
                                                     "address_local) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        db::Statement write = c.prepare(sql);
        write.bind(1, profile.username).bind(2, record);
        bindTexts(write, 3, profile.texts);
        if (firstId)
            write.bind(9, *firstId);
        write.run();
    });
    connection.close();
}

} // namespace kavoru
