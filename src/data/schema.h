#pragma once

#include "data/connection.h"

#include <QLatin1StringView>
#include <array>

namespace kavoru::schema {

// Version 2 adds the patients: the table `patients` and `prescriptions.patient_id`. Both are
// additions a program of version 1 does not read: it keeps working on the clinic, resets the
// version to its own 1, and stores its prescriptions without a patient; the next open by this
// program links those to patients again (migratePatients in database_helper). A clinic of a
// version above this one was made by a newer program and is only read.
// The change stamps of the edited tables ("changed_at", data/row_check.h) are an addition that
// changes no version, made on every open of a clinic that lacks them where the user may alter
// its tables; a program that does not know them writes on beside them, and its changes are
// still caught by the stored-as-loaded check.
inline constexpr int kSchemaVersion = 2;

inline constexpr QLatin1StringView
    kCreateDoctorProfile("CREATE TABLE IF NOT EXISTS doctor_profile ("
                         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "username TEXT, password TEXT, name_en TEXT, name_local TEXT, "
                         "specialty_en TEXT, specialty_local TEXT, phone TEXT, address_local TEXT)");

inline constexpr QLatin1StringView kCreateCategories("CREATE TABLE IF NOT EXISTS categories ("
                                                     "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)");

inline constexpr QLatin1StringView
    kCreateMedicines("CREATE TABLE IF NOT EXISTS medicines ("
                     "id INTEGER PRIMARY KEY AUTOINCREMENT, name_1 TEXT, name_2 TEXT, category_id INTEGER, "
                     "FOREIGN KEY (category_id) REFERENCES categories (id) ON DELETE SET NULL)");

inline constexpr QLatin1StringView
    kCreatePrescriptions("CREATE TABLE IF NOT EXISTS prescriptions ("
                         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "patient_name TEXT, age TEXT, weight TEXT, visit_date TEXT, diagnosis TEXT, bp TEXT, "
                         "temperature TEXT, br TEXT, rr TEXT, spo2 TEXT, complaint TEXT, parhez TEXT, design INTEGER)");

inline constexpr QLatin1StringView
    kCreateUsageInstructions("CREATE TABLE IF NOT EXISTS usage_instructions ("
                             "id INTEGER PRIMARY KEY AUTOINCREMENT, instruction_text TEXT)");

// Also run by the prescriptions list and the special prescriptions before they use the table.
inline constexpr QLatin1StringView
    kCreateSpecialPrescriptions("CREATE TABLE IF NOT EXISTS special_prescriptions ("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, original_prescription_id INTEGER)");

inline constexpr QLatin1StringView
    kCreatePrescriptionItems("CREATE TABLE IF NOT EXISTS prescription_items ("
                             "prescription_id INTEGER, medicine_name TEXT, milligram TEXT, qty TEXT, "
                             "morning TEXT, noon TEXT, afternoon TEXT, night TEXT, frequency TEXT, timing TEXT, "
                             "usage_instruction TEXT)");

// The index of one patient's prescriptions, newest first (the patient's history). The schema
// version stays 1: an index changes nothing another program reads, so it is made on every open
// of a clinic that lacks it, like the lines' table.
inline constexpr QLatin1StringView kPatientHistoryIndex("prescriptions_patient_name");
inline constexpr QLatin1StringView kCreatePatientHistoryIndex(
    "CREATE INDEX IF NOT EXISTS prescriptions_patient_name ON prescriptions (patient_name, id)");

// The design a prescription was printed on (the number of "selected_design"), added to the
// prescriptions of older clinics on open: NULL for a row written before, or by a program
// that does not know the column. A clinic whose table may not be altered works on without it.
inline constexpr QLatin1StringView kPrescriptionDesign("design");
inline constexpr QLatin1StringView kAddPrescriptionDesign("ALTER TABLE prescriptions ADD COLUMN design INTEGER");
// One record per person. `file_number` is the clinic's own number for the patient's file (the id
// when none was given), `birth_year` a Gregorian year, `allergies` a comma-separated list as
// typed, `created_at` "yyyy-MM-dd HH:mm:ss" local time.
inline constexpr QLatin1StringView
    kCreatePatients("CREATE TABLE IF NOT EXISTS patients ("
                    "id INTEGER PRIMARY KEY AUTOINCREMENT, file_number TEXT, name TEXT, father_name TEXT, sex TEXT, "
                    "birth_year INTEGER, phone TEXT, allergies TEXT, notes TEXT, created_at TEXT)");
inline constexpr QLatin1StringView
    kCreatePatientsNameIndex("CREATE INDEX IF NOT EXISTS patients_name ON patients (name)");
// A patient's prescriptions, newest first, and the prescriptions not yet linked to a patient.
inline constexpr QLatin1StringView kAddPrescriptionPatient("ALTER TABLE prescriptions ADD COLUMN patient_id INTEGER");
inline constexpr QLatin1StringView kCreatePrescriptionPatientIndex(
    "CREATE INDEX IF NOT EXISTS prescriptions_patient_id ON prescriptions (patient_id, id)");

// The text search of the lists (data/search_index.h). On a clinic file: an FTS5 index with
// the trigram tokenizer (substrings in any script, Latin letters without case) over the
// searched columns, reading its texts from the table itself (external content), kept by
// triggers on the table; `search_index_state` tells which rows it holds while an older
// clinic's rows are being added to it. On a server: pg_trgm indexes over the columns' lower
// case. Both are additions another program does not read and no version changes with them: a
// program that does not know them writes on, and the triggers keep the index of its rows.
inline constexpr QLatin1StringView kSearchIndexState("search_index_state");
// `indexed_to`: the rows up to it were added to the index by the program; `high_water`: the
// rows above it were added by the triggers. Rows in between are not in the index yet.
inline constexpr QLatin1StringView
    kCreateSearchIndexState("CREATE TABLE IF NOT EXISTS search_index_state (name TEXT PRIMARY KEY, "
                            "indexed_to INTEGER NOT NULL, high_water INTEGER NOT NULL)");

// The creation step of a new clinic file, in this order.
inline constexpr std::array<QLatin1StringView, 7> kCreationStep = {
    kCreateDoctorProfile,     kCreateCategories,           kCreateMedicines,         kCreatePrescriptions,
    kCreateUsageInstructions, kCreateSpecialPrescriptions, kCreatePrescriptionItems,
};

// The same tables on a PostgreSQL server. Ids are identity columns that take a given value too
// (a clinic moved from a file keeps its ids). The file's implicit row order of
// prescription_items, by which a prescription's lines come back in the order they were written,
// is an explicit column of the same name, "rowid". The medicines' category reference is not
// declared: a server enforces what it declares, and a deleted category must leave the
// medicines' category_id as it is, as in a file.
namespace pg {

inline constexpr QLatin1StringView
    kCreateDoctorProfile("CREATE TABLE IF NOT EXISTS doctor_profile ("
                         "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                         "username TEXT, password TEXT, name_en TEXT, name_local TEXT, "
                         "specialty_en TEXT, specialty_local TEXT, phone TEXT, address_local TEXT)");

inline constexpr QLatin1StringView
    kCreateCategories("CREATE TABLE IF NOT EXISTS categories ("
                      "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name TEXT)");

inline constexpr QLatin1StringView
    kCreateMedicines("CREATE TABLE IF NOT EXISTS medicines ("
                     "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name_1 TEXT, name_2 TEXT, "
                     "category_id BIGINT)");

inline constexpr QLatin1StringView
    kCreatePrescriptions("CREATE TABLE IF NOT EXISTS prescriptions ("
                         "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                         "patient_name TEXT, age TEXT, weight TEXT, visit_date TEXT, diagnosis TEXT, bp TEXT, "
                         "temperature TEXT, br TEXT, rr TEXT, spo2 TEXT, complaint TEXT, parhez TEXT, design INTEGER)");

inline constexpr QLatin1StringView
    kCreateUsageInstructions("CREATE TABLE IF NOT EXISTS usage_instructions ("
                             "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, instruction_text TEXT)");

inline constexpr QLatin1StringView
    kCreateSpecialPrescriptions("CREATE TABLE IF NOT EXISTS special_prescriptions ("
                                "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, title TEXT, "
                                "original_prescription_id BIGINT)");

// The index serves the lines of one prescription (loading, and replacing them on a save).
inline constexpr QLatin1StringView
    kCreatePrescriptionItems("CREATE TABLE IF NOT EXISTS prescription_items ("
                             "rowid BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                             "prescription_id BIGINT, medicine_name TEXT, milligram TEXT, qty TEXT, "
                             "morning TEXT, noon TEXT, afternoon TEXT, night TEXT, frequency TEXT, timing TEXT, "
                             "usage_instruction TEXT);"
                             "CREATE INDEX IF NOT EXISTS prescription_items_prescription_id "
                             "ON prescription_items (prescription_id)");

// The schema version, which a file keeps in SQLite's user_version: one row.
inline constexpr QLatin1StringView
    kCreatePatients("CREATE TABLE IF NOT EXISTS patients ("
                    "id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, file_number TEXT, name TEXT, "
                    "father_name TEXT, sex TEXT, birth_year BIGINT, phone TEXT, allergies TEXT, notes TEXT, "
                    "created_at TEXT)");
inline constexpr QLatin1StringView
    kAddPrescriptionPatient("ALTER TABLE prescriptions ADD COLUMN IF NOT EXISTS patient_id BIGINT");

inline constexpr QLatin1StringView
    kCreateSchemaVersion("CREATE TABLE IF NOT EXISTS clinic_schema (version INTEGER NOT NULL)");

inline constexpr std::array<QLatin1StringView, 7> kCreationStep = {
    kCreateDoctorProfile,     kCreateCategories,           kCreateMedicines,         kCreatePrescriptions,
    kCreateUsageInstructions, kCreateSpecialPrescriptions, kCreatePrescriptionItems,
};

} // namespace pg

// True when `table` of the clinic has `column`. Both are fixed names of the schema.
inline bool hasColumn(db::Connection &connection, QLatin1StringView table, QLatin1StringView column)
{
    db::Statement s =
        connection.prepare(connection.engine() == db::Engine::PostgreSQL
                               ? QStringLiteral("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = to_regclass(?) "
                                                "AND attname = ? AND attnum > 0 AND NOT attisdropped")
                               : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"));
    s.bind(1, QString(table)).bind(2, QString(column));
    return s.step() && s.integer(0) > 0;
}

// The engine's statements for the tables the screens may create on their own.
inline QLatin1StringView createSpecialPrescriptions(db::Engine engine)
{
    return engine == db::Engine::PostgreSQL ? pg::kCreateSpecialPrescriptions : kCreateSpecialPrescriptions;
}
inline QLatin1StringView createPrescriptionItems(db::Engine engine)
{
    return engine == db::Engine::PostgreSQL ? pg::kCreatePrescriptionItems : kCreatePrescriptionItems;
}

// True when `table` of the clinic has the column `column`.
inline bool hasColumn(db::Connection &connection, const QString &table, const QString &column)
{
    db::Statement s =
        connection.prepare(connection.engine() == db::Engine::PostgreSQL
                               ? QStringLiteral("SELECT COUNT(*) FROM pg_attribute WHERE attrelid = to_regclass(?) "
                                                "AND attname = ? AND attnum > 0 AND NOT attisdropped")
                               : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?"));
    s.bind(1, table).bind(2, column);
    return s.step() && s.integer(0) > 0;
}

// The clinic's tables, each with the columns a copy of the whole clinic carries, the first
// being the one that orders its rows and keeps its ids ("rowid" for the lines, which have no
// id of their own). A column added to older clinics on open (kAddedColumns) may be missing
// from a clinic that could not be altered: it reads as NULL there.
struct TableColumns {
    QLatin1StringView table;
    QLatin1StringView columns;
};
inline constexpr std::array<TableColumns, 8> kClinicTables = {{
    {QLatin1StringView("doctor_profile"),
     QLatin1StringView("id, username, password, name_en, name_local, specialty_en, specialty_local, "
                       "phone, address_local")},
    {QLatin1StringView("categories"), QLatin1StringView("id, name")},
    {QLatin1StringView("medicines"), QLatin1StringView("id, name_1, name_2, category_id")},
    {QLatin1StringView("patients"),
     QLatin1StringView("id, file_number, name, father_name, sex, birth_year, phone, allergies, notes, "
                       "created_at")},
    {QLatin1StringView("prescriptions"),
     QLatin1StringView("id, patient_name, age, weight, visit_date, diagnosis, bp, temperature, br, rr, "
                       "spo2, complaint, parhez, design, patient_id")},
    {QLatin1StringView("usage_instructions"), QLatin1StringView("id, instruction_text")},
    {QLatin1StringView("special_prescriptions"), QLatin1StringView("id, title, original_prescription_id")},
    {QLatin1StringView("prescription_items"),
     QLatin1StringView("rowid, prescription_id, medicine_name, milligram, qty, morning, noon, afternoon, "
                       "night, frequency, timing, usage_instruction")},
}};

// The columns added to the tables of older clinics on open, which a clinic that could not be
// altered lacks.
inline constexpr std::array<TableColumns, 1> kAddedColumns = {{
    {QLatin1StringView("prescriptions"), kPrescriptionDesign},
}};

} // namespace kavoru::schema
