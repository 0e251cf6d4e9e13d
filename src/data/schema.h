#pragma once

#include <QLatin1StringView>
#include <array>

namespace kavoru::schema {

inline constexpr int kSchemaVersion = 1;

inline constexpr QLatin1StringView kCreateDoctorProfile(
    "CREATE TABLE IF NOT EXISTS doctor_profile ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "username TEXT, password TEXT, name_en TEXT, name_local TEXT, "
    "specialty_en TEXT, specialty_local TEXT, phone TEXT, address_local TEXT)");

inline constexpr QLatin1StringView kCreateCategories(
    "CREATE TABLE IF NOT EXISTS categories ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT)");

inline constexpr QLatin1StringView kCreateMedicines(
    "CREATE TABLE IF NOT EXISTS medicines ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name_1 TEXT, name_2 TEXT, category_id INTEGER, "
    "FOREIGN KEY (category_id) REFERENCES categories (id) ON DELETE SET NULL)");

inline constexpr QLatin1StringView kCreatePrescriptions(
    "CREATE TABLE IF NOT EXISTS prescriptions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "patient_name TEXT, age TEXT, weight TEXT, visit_date TEXT, diagnosis TEXT, bp TEXT, "
    "temperature TEXT, br TEXT, rr TEXT, spo2 TEXT, complaint TEXT, parhez TEXT)");

inline constexpr QLatin1StringView kCreateUsageInstructions(
    "CREATE TABLE IF NOT EXISTS usage_instructions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, instruction_text TEXT)");

// Also run by the prescriptions list and the special prescriptions before they use the table.
inline constexpr QLatin1StringView kCreateSpecialPrescriptions(
    "CREATE TABLE IF NOT EXISTS special_prescriptions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, original_prescription_id INTEGER)");

inline constexpr QLatin1StringView kCreatePrescriptionItems(
    "CREATE TABLE IF NOT EXISTS prescription_items ("
    "prescription_id INTEGER, medicine_name TEXT, milligram TEXT, qty TEXT, "
    "morning TEXT, noon TEXT, afternoon TEXT, night TEXT, frequency TEXT, timing TEXT, "
    "usage_instruction TEXT)");

// The creation step of a new clinic file, in this order.
inline constexpr std::array<QLatin1StringView, 7> kCreationStep = {
    kCreateDoctorProfile,     kCreateCategories,          kCreateMedicines,
    kCreatePrescriptions,     kCreateUsageInstructions,   kCreateSpecialPrescriptions,
    kCreatePrescriptionItems,
};

} // namespace kavoru::schema
