#pragma once

#include "core/medicine_line.h"
#include "core/prescription_design.h"
#include "core/prescription_fields.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QSpacerItem;
class QVBoxLayout;

namespace kavoru::ui {

class PrescriptionDraft;

// The doctor's letterhead and contact footer, and the page of the letterhead designs.
namespace sheet {

// The doctor's names on a letterhead: the English name over the English specialty (left,
// left-aligned) and the local name over the local specialty (right, right-aligned), each pair
// centred vertically in its column. The labels are named "nameEn", "specialtyEn",
// "nameLocal" and "specialtyLocal".
struct DoctorNamesStyle {
    QFont nameEn;
    QFont specialtyEn;
    QFont nameLocal;
    QFont specialtyLocal;
    QColor nameColor;
    QColor specialtyColor;
    int englishSpacing = 4;
    int localSpacing = 2;
    bool elideNames = false;       // names, and specialties that do not wrap, end in an
                                   // ellipsis instead of being clipped
    bool elideSpecialties = false; // the specialties end in an ellipsis whatever the names do
    bool wrapSpecialties = false;  // specialties may take two lines
};
struct DoctorNames {
    QLabel *nameEn = nullptr;
    QLabel *specialtyEn = nullptr;
    QLabel *nameLocal = nullptr;
    QLabel *specialtyLocal = nullptr;
    QVBoxLayout *english = nullptr; // the left column, for the letterhead's row
    QVBoxLayout *local = nullptr;   // the right column

    void show(const HeaderValues &header) const;
};
DoctorNames doctorNames(const DoctorNamesStyle &style, QWidget *parent);
// The four labels alone, aligned as above, for a letterhead that arranges them its own way
// (`english` and `local` stay empty).
DoctorNames doctorNameLabels(const DoctorNamesStyle &style, QWidget *parent);

// The phone and the local address in a footer row of two equal halves pushed apart: "Phone: "
// and the phone on the left, "Address: " and the address on the right, each cut with an
// ellipsis when too long. The labels are named "phone" and "addressLocal".
struct ContactFooter {
    QWidget *widget = nullptr;
    QLabel *phone = nullptr;
    QLabel *address = nullptr;

    void show(const HeaderValues &header) const;
};
ContactFooter contactFooter(const QFont &phoneFont, const QFont &addressFont, const QColor &color, QWidget *parent);

// The page of the black-on-white letterhead designs, inside a margin on every side: the
// letterhead; a dark rule; the patient line; the body filling the height (the left column, a
// thin vertical rule with room on either side, the Rx area taking the rest); a dark rule; the
// footer. Each design gives its own parts and numbers.
struct LetterheadPageParts {
    QWidget *letterhead = nullptr;
    QWidget *patientLine = nullptr;
    QWidget *leftColumn = nullptr;
    QWidget *rxArea = nullptr;
    QWidget *footer = nullptr;
};
struct LetterheadPageStyle {
    int margin = 40;
    QColor ruleColor;         // the two rules across the page
    int belowLetterhead = 0;  // between the letterhead and the first rule
    int abovePatientLine = 0; // between the first rule and the patient line
    int belowPatientLine = 0; // between the patient line and the body
    int columnGap = 0;        // on either side of the column rule
    QColor columnRuleColor;
    int aboveFooterRule = 0; // between the body and the second rule
    int aboveFooter = 0;     // between the second rule and the footer
};
void letterheadPage(QWidget *sheet, const LetterheadPageParts &parts, const LetterheadPageStyle &style);

} // namespace sheet
} // namespace kavoru::ui
