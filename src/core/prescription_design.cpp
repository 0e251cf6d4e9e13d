/*
 * Builds the rule sets that tell the shared prescription workflow how a design stores its lines
 * and writes its date. Designs One and Two start from the defaults of DesignRules; Three is
 * derived from Two, and Four, Five and Six from Three, so a value changed in Two reaches the later
 * designs unless a step on the way overrides it. The accessors hand out sets built once, and the
 * date functions turn a VisitDateStyle into text.
 */
#include "core/prescription_design.h"

#include "core/calendar.h"
#include "core/preferences.h"
#include "core/seams.h"

namespace kavoru {
namespace {

QStringList counts(const char *morning, const char *noon, const char *afternoon, const char *night)
{
    return {QString::fromLatin1(morning), QString::fromLatin1(noon), QString::fromLatin1(afternoon),
            QString::fromLatin1(night)};
}

DesignRules makeDesignOne()
{
    DesignRules r;
    r.storage.heldFields = allFields();
    r.storage.readsProfile = false;
    r.storage.loadedDose = LoadedDose::Frequency;
    // A loaded line carries its four counts because LineFields takes them from the line again when
    // it is stored; doseDefaults can therefore stay empty here.
    r.storage.lineKeepsCounts = true;
    r.storage.storedCounts = StoredCounts::LineFields;
    r.dateStyle = VisitDateStyle::ShamsiDashed;
    r.pauseMs = 500;
    r.clearsVisitDate = true;
    r.okClosesEditedPage = false;
    return r;
}

DesignRules makeDesignTwo()
{
    DesignRules r;
    r.storage.heldFields = {
        Field::PatientName, Field::Age, Field::Weight,      Field::VisitDate, Field::Diagnosis, Field::Parhez,
        Field::Bp,          Field::Br,  Field::Temperature, Field::Rr,        Field::Spo2,
    };
    r.storage.upperCaseNameEn = true;
    r.storage.upperCaseSpecialtyEn = true;
    r.storage.loadedDose = LoadedDose::JoinedCounts;
    r.storage.lineKeepsCategory = true;
    r.storage.storedCounts = StoredCounts::SplitDose;
    r.storage.doseDefaults = counts("0", "0", "0", "0");
    return r;
}

DesignRules makeDesignThree()
{
    // Copies Two, then replaces what differs; upperCaseNameEn stays true from there.
    DesignRules r = makeDesignTwo();
    r.storage.heldFields = {
        Field::PatientName, Field::Age, Field::Weight, Field::VisitDate,   Field::Complaint,
        Field::Diagnosis,   Field::Bp,  Field::Br,     Field::Temperature, Field::Rr,
    };
    r.storage.upperCaseSpecialtyEn = false;
    r.storage.loadedDose = LoadedDose::Frequency;
    // Used when `frequency` is null; it matches doseDefaults below, so a missing dose means
    // 1-0-0-1 both on loading and on storing.
    r.storage.loadedDoseDefault = QStringLiteral("1-0-0-1");
    r.storage.lineKeepsCategory = false;
    r.storage.doseDefaults = counts("1", "0", "0", "1");
    return r;
}

// Design Three's fields with the dose of a loaded line read from its four counts, and no
// count taken for granted when the dose has fewer than four parts.
DesignRules makeThreeWithCounts()
{
    DesignRules r = makeDesignThree();
    r.storage.loadedDose = LoadedDose::JoinedCounts;
    // The default belongs to LoadedDose::Frequency alone; with joined counts a null count reads
    // "0" instead.
    r.storage.loadedDoseDefault.clear();
    r.storage.doseDefaults = counts("0", "0", "0", "0");
    return r;
}

DesignRules makeDesignFour()
{
    DesignRules r = makeThreeWithCounts();
    r.dateStyle = VisitDateStyle::ShamsiDashed;
    return r;
}

// Designs Five and Six: no categories, today's Solar Hijri date alone.
DesignRules makeWithoutCategories()
{
    DesignRules r = makeThreeWithCounts();
    r.storage.readsCategories = false;
    r.dateStyle = VisitDateStyle::ShamsiSlashed;
    return r;
}

} // namespace

// Built on the first call, which C++ makes safe between threads, and never changed afterwards; the
// reference stays valid until the program ends. To vary a design, copy the rules and change the
// copy.
const DesignRules &designOneRules()
{
    static const DesignRules rules = makeDesignOne();
    return rules;
}

const DesignRules &designTwoRules()
{
    static const DesignRules rules = makeDesignTwo();
    return rules;
}

const DesignRules &designThreeRules()
{
    static const DesignRules rules = makeDesignThree();
    return rules;
}

const DesignRules &designFourRules()
{
    static const DesignRules rules = makeDesignFour();
    return rules;
}

const DesignRules &designFiveRules()
{
    static const DesignRules rules = makeWithoutCategories();
    return rules;
}

const DesignRules &designSixRules()
{
    // A separate object with the same values as Design Five's, so the two can be told apart by
    // address but not by content.
    static const DesignRules rules = makeWithoutCategories();
    return rules;
}

QString visitDate(VisitDateStyle style, const QDate &date, bool shamsi)
{
    const calendar::ShamsiDate s = calendar::toShamsi(date);
    const QString solar = QStringLiteral("%1/%2/%3").arg(s.year).arg(s.month).arg(s.day);
    const QString gregorian = QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
    switch (style) {
    case VisitDateStyle::ShamsiDashed:
        return QStringLiteral("%1-%2-%3").arg(s.year).arg(s.month).arg(s.day);
    case VisitDateStyle::ShamsiSlashed:
        return solar;
    // Leaves the switch for the return below, the one style in which `shamsi` counts.
    case VisitDateStyle::BothByPreference:
        break;
    }
    // The preferred calendar comes first and the other follows in brackets. Numbers are not padded
    // with zeros: 24 March 2024 gives "1403/1/5 (2024-3-24)" when `shamsi` is true.
    return shamsi ? QStringLiteral("%1 (%2)").arg(solar, gregorian) : QStringLiteral("%1 (%2)").arg(gregorian, solar);
}

QString todayVisitDate(VisitDateStyle style)
{
    // The preference is read only for the style that depends on it; the other styles ignore the
    // flag.
    const bool shamsi = style == VisitDateStyle::BothByPreference ? prefs::isShamsi() : true;
    return visitDate(style, seams::now().date(), shamsi);
}

} // namespace kavoru
