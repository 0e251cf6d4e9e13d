#pragma once

#include "data/row_check.h"

#include <QString>

#include <optional>

namespace kavoru {

// The six texts of the doctor's profile that the doctor edits (everything but the login).
struct ProfileTexts {
    QString nameEn;
    QString nameLocal;
    QString specialtyEn;
    QString specialtyLocal;
    QString phone;
    QString addressLocal;
};

// One `doctor_profile` row as stored; nullopt stands for NULL.
struct DoctorProfile {
    qint64 id = 0;
    std::optional<QString> username;
    std::optional<QString> password; // the password record (or an older plain-text value)
    std::optional<QString> nameEn;
    std::optional<QString> nameLocal;
    std::optional<QString> specialtyEn;
    std::optional<QString> specialtyLocal;
    std::optional<QString> phone;
    std::optional<QString> addressLocal;
    QString changedAt = {}; // the change stamp as loaded; null when none

    // The six texts as stored (NULL as an empty text).
    ProfileTexts texts() const;
};

// What the setup wizard writes for a new clinic: the login and the profile texts.
struct SetupProfile {
    QString username;
    QString password; // in clear; stored only as a password record
    ProfileTexts texts;
};

// The doctor's profile in the clinic file. Every call opens the file at `dbPath` with
// DatabaseHelper::openClinicDatabase (creating folder, file and tables when missing), runs its
// statements with bound parameters and closes it. Failures throw DbError (a failing
// password library throws std::runtime_error). Safe from any thread; slow calls (the password
// ones derive keys) belong on a background thread.
class ProfileStore
{
public:
    ProfileStore() = delete;

    // The first row of `doctor_profile` as the engine returns it, or nullopt when there is none.
    static std::optional<DoctorProfile> loadFirst(const QString &dbPath);

    // Writes the six texts exactly as given into the profile as it was loaded (`loaded`; by
    // its id), or inserts a row holding only these six columns when none was loaded. Login
    // columns are left alone. In the writing transaction the six texts are compared with
    // `loaded`: when another computer changed or deleted the row, or made one where none was
    // loaded, nothing is written and the conflict is returned (columns in ProfileTexts'
    // order). To save over their change anyway, pass the conflict's row (profileOf()).
    [[nodiscard]] static db::EditResult saveProfile(const QString &dbPath, const std::optional<DoctorProfile> &loaded,
                                                    const ProfileTexts &texts);
    // The profile a conflict found (its id and six texts, the rest unset); nullopt for a
    // deleted one, whose save then makes a new row.
    static std::optional<DoctorProfile> profileOf(const db::RowConflict &conflict);

    enum class PasswordChange {
        Changed,
        NoProfile,     // the table has no row: nothing written
        WrongPassword, // `currentPassword` does not match the stored one: nothing written
    };
    // Replaces the first row's password with a record of `newPassword`, after checking
    // `currentPassword` against the stored value. A row without a stored password (NULL or
    // empty) takes any current password.
    static PasswordChange changePassword(const QString &dbPath, const QString &currentPassword,
                                         const QString &newPassword);

    // The setup wizard's write: all eight columns of the lowest-id row, or a new row when the
    // table is empty, in one transaction.
    static void writeSetupProfile(const QString &dbPath, const SetupProfile &profile);
};

} // namespace kavoru
