#pragma once

#include "core/medicine_line.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavoru {

// The columns of `prescriptions` a form can hold, in table order.
const QStringList &prescriptionFieldColumns();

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
    ShamsiDashed,          // 1403-1-5
    ShamsiSlashed,         // 1403/1/5
    BothByPreference,      // 1403/1/5 (2024-3-24), or 2024-3-24 (1403/1/5) for Gregorian
};

// Where the "dose" of a line read back from `prescription_items` comes from.
enum class LoadedDose {
    Frequency,             // `frequency`; a null reads `loadedDoseDefault`
    JoinedCounts,          // the four count columns joined by "-"; a null count reads "0"
};

// Where the four count columns of a stored line come from.
enum class StoredCounts {
    LineFields,            // the line's own morning/noon/afternoon/night
    SplitDose,             // "dose" split at "-", `doseDefaults` when it has fewer than four parts
};

// Everything the store needs to know about a design.
struct StorageRules {
    QStringList heldFields;            // columns of `prescriptions` the design reads and writes
    bool readsProfile = true;
    bool upperCaseNameEn = true;
    bool upperCaseSpecialtyEn = false;
    bool readsCategories = true;
    LoadedDose loadedDose = LoadedDose::JoinedCounts;
    QString loadedDoseDefault;         // for LoadedDose::Frequency
    bool lineKeepsCategory = true;     // a loaded line carries "category"
    bool lineKeepsCounts = false;      // a loaded line carries the four counts
    StoredCounts storedCounts = StoredCounts::SplitDose;
    QStringList doseDefaults;          // for StoredCounts::SplitDose
};

// The medicine choice at the top of the add-medicine dialog.
enum class MedicineChoiceKind {
    SearchWithNewCheckbox,      // free layout: search list + "new medicine?" checkbox
    SuggestionWithNewCheckbox,  // suggestion box with category labels + checkbox, new names stored
    SuggestionOrNewFields,      // suggestion box, or first/second name boxes for a new medicine
    SuggestionDetectingNew,     // suggestion box that detects a new name by itself
    CatalogueDropDown,          // drop-down of catalogue medicines only
};

struct AddDialogTraits {
    MedicineChoiceKind choice = MedicineChoiceKind::SuggestionWithNewCheckbox;
    QString title;
    std::optional<QColor> titleColor;  // the house's navy when absent
    int contentWidth = 450;
    QString choiceHint;
    QString mgHint;
    QString qtyHint;
    bool singleDoseBox = false;        // one free-text dose box instead of four counts
    QString doseLabel;                 // above the four boxes
    QStringList doseHints;             // of the four boxes
    QString singleDoseHint;
    QString timingHint;
    QString instructionHint;
    QString cancelText;
    QString addText;
    std::optional<QColor> addColor;    // filled Add button; the default style otherwise
    QString emptyNameError;            // empty: an empty name does nothing
    QString addFailureTitle;           // empty: a failed catalogue insert is only logged
    QString addFailurePrefix;
};

// What one prescription design does differently in the shared workflow.
struct DesignTraits {
    int design = 2;
    StorageRules storage;
    HeaderValues sampleHeader;         // shown until a profile row is read
    VisitDateStyle dateStyle = VisitDateStyle::BothByPreference;
    int pauseMs = 300;                 // between the saving state and the store
    bool clearsVisitDate = false;
    bool okClosesEditedPage = true;

    // Messages.
    QString errorTitle;
    QString emptyFormError;
    QString successTitle;
    QString successText;               // followed by the PDF's full path
    QString failurePrefix;             // followed by the error's text
    QColor successColor;
    QColor errorColor;
    std::optional<QColor> buttonColor; // the OK button; like the title when absent
    QString okText;

    // Page header and saving overlay.
    QString newTitle;
    QString editTitle;
    QString saveText;
    QString saveIcon;
    QColor saveColor;
    QString savingText;
    QColor savingTextColor;
    qreal overlayBlur = 4;
    QColor overlayTint;

    AddDialogTraits addDialog;
};

// The traits of design 1..6. A number without an entry of its own gets Design Two, the
// default design.
const DesignTraits &designTraits(int design);

// Today's `visit_date` as the design writes it. BothByPreference reads "is_shamsi".
QString todayVisitDate(VisitDateStyle style);
QString visitDate(VisitDateStyle style, const QDate &date, bool shamsi);

} // namespace kavoru
