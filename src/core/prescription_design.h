#pragma once

#include "core/medicine_line.h"
#include "core/prescription_fields.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kavoru {

// The doctor's header values printed on a sheet.
struct HeaderValues {
    QString nameEn;
    QString nameLocal;
    QString specialtyEn;
    QString specialtyLocal;
    QString phone;
    QString addressLocal;

    bool operator==(const HeaderValues &) const = default;
};

// How today's date is written into `visit_date`.
enum class VisitDateStyle {
    ShamsiDashed,     // 1403-1-5
    ShamsiSlashed,    // 1403/1/5
    BothByPreference, // 1403/1/5 (2024-3-24), or 2024-3-24 (1403/1/5) for Gregorian
};

// Where the "dose" of a line read back from `prescription_items` comes from.
enum class LoadedDose {
    Frequency,    // `frequency`; a null reads `loadedDoseDefault`
    JoinedCounts, // the four count columns joined by "-"; a null count reads "0"
};

// Where the four count columns of a stored line come from.
enum class StoredCounts {
    LineFields, // the line's own morning/noon/afternoon/night
    SplitDose,  // "dose" split at "-", `doseDefaults` when it has fewer than four parts
};

// Everything the store needs to know about a design.
struct StorageRules {
    QList<Field> heldFields; // the fields the design reads and writes
    bool readsProfile = true;
    bool upperCaseNameEn = true;
    bool upperCaseSpecialtyEn = false;
    bool readsCategories = true;
    LoadedDose loadedDose = LoadedDose::JoinedCounts;
    QString loadedDoseDefault;     // for LoadedDose::Frequency
    bool lineKeepsCategory = true; // a loaded line carries "category"
    bool lineKeepsCounts = false;  // a loaded line carries the four counts
    StoredCounts storedCounts = StoredCounts::SplitDose;
    QStringList doseDefaults; // for StoredCounts::SplitDose
};

// What a design does in the shared workflow that is not on screen: what it stores and how,
// how it writes today's date, how long it pauses before storing, what clearing empties and
// whether OK after a saved edit closes the page. The look and texts of a design belong to the
// prescription screens.
struct DesignRules {
    StorageRules storage;
    VisitDateStyle dateStyle = VisitDateStyle::BothByPreference;
    int pauseMs = 300; // between the saving state and the store
    bool clearsVisitDate = false;
    bool okClosesEditedPage = true;
};

// The rules of the designs the program offers, by design. A design of its own may take one of
// these and change what it does differently.
const DesignRules &designOneRules(); // the free layout
const DesignRules &designTwoRules();
const DesignRules &designThreeRules();
const DesignRules &designFourRules();
const DesignRules &designFiveRules();
const DesignRules &designSixRules();

// Today's `visit_date` as the design writes it. BothByPreference reads "is_shamsi".
QString todayVisitDate(VisitDateStyle style);
QString visitDate(VisitDateStyle style, const QDate &date, bool shamsi);

} // namespace kavoru
