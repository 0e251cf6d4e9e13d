#pragma once

#include "core/prescription_design.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavoru::ui {

// The medicine choice at the top of the add-medicine dialog.
enum class MedicineChoiceKind {
    SearchWithNewCheckbox,     // free layout: search list + "new medicine?" checkbox
    SuggestionWithNewCheckbox, // suggestion box with category labels + checkbox, new names stored
    SuggestionOrNewFields,     // suggestion box, or first/second name boxes for a new medicine
    SuggestionDetectingNew,    // suggestion box that detects a new name by itself
    CatalogueDropDown,         // drop-down of catalogue medicines only
};

struct AddDialogTraits {
    MedicineChoiceKind choice = MedicineChoiceKind::SuggestionWithNewCheckbox;
    QString title;
    std::optional<QColor> titleColor; // the house's navy when absent
    int contentWidth = 450;
    QString choiceHint;
    QString mgHint;
    QString qtyHint;
    bool singleDoseBox = false; // one free-text dose box instead of four counts
    QString doseLabel;          // above the four boxes
    QStringList doseHints;      // of the four boxes
    QString singleDoseHint;
    QString timingHint;
    QString instructionHint;
    QString cancelText;
    QString addText;
    std::optional<QColor> addColor; // filled Add button; the default style otherwise
    QString emptyNameError;         // empty: an empty name does nothing
    QString addFailureTitle;        // empty: "error" and "add_medicine_failed"
    QString addFailurePrefix;
};

// What one prescription design does differently in the shared workflow: its rules (what it
// stores, its date, its pause) and what it shows around its sheet (sample header, messages,
// page header, saving overlay, add-medicine dialog).
struct DesignTraits : DesignRules {
    HeaderValues sampleHeader; // shown until a profile row is read

    // Messages.
    QString errorTitle;
    QString emptyFormError;
    QString successTitle;
    QString successText;   // followed by the PDF's full path
    QString failurePrefix; // followed by the error's text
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
    bool savingCardSmallCorners = false; // corners of radius 8 and margins of 25, not 12 and 30

    AddDialogTraits addDialog;
};

} // namespace kavoru::ui
