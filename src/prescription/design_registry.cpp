/*
 * Maps design numbers to page factories through one fixed table, built on first use. Lookups go
 * through find(), and create() first resolves its number with chosenDesign(), which turns one that
 * is not offered into kDefaultDesign.
 */
#include "prescription/design_registry.h"

#include "core/preferences.h"
#include "prescription/prescription_form_screen.h"
#include "prescription/prescription_form_screenfive.h"
#include "prescription/prescription_form_screenfour.h"
#include "prescription/prescription_form_screensix.h"
#include "prescription/prescription_form_screenthree.h"
#include "prescription/prescription_form_screentwo.h"

#include <array>

namespace kavoru::ui {
namespace {

// Wraps the constructor of `Screen` in the common Factory signature, so unrelated page classes fit
// in one table as long as they take these three arguments.
template <typename Screen>
DesignRegistry::Factory factory()
{
    return [](const QString &dbPath, std::optional<qint64> prescriptionId, QWidget *parent)
               -> PrescriptionDesignScreen * {
        return new Screen(dbPath, prescriptionId, parent);
    };
}

// One line per design that is built.
const std::array<DesignRegistry::Entry, 6> &table()
{
    // Static, so the pointers find() hands out stay valid after the call. The traits are held by
    // address, not copied.
    static const std::array<DesignRegistry::Entry, 6> entries = {{
        {1, &designTraits(1), factory<PrescriptionFormScreen>()},
        {2, &designTraits(2), factory<PrescriptionFormScreenTwo>()},
        {3, &designTraits(3), factory<PrescriptionFormScreenThree>()},
        {4, &designTraits(4), factory<PrescriptionFormScreenFour>()},
        {5, &designTraits(5), factory<PrescriptionFormScreenFive>()},
        {6, &designTraits(6), factory<PrescriptionFormScreenSix>()},
    }};
    return entries;
}

} // namespace

const DesignRegistry::Entry *DesignRegistry::find(int design)
{
    for (const Entry &entry : table())
        if (entry.design == design)
            return &entry;
    return nullptr;
}

QList<int> DesignRegistry::designs()
{
    QList<int> numbers;
    for (const Entry &entry : table())
        numbers << entry.design;
    return numbers;
}

int DesignRegistry::chosenDesign(std::optional<int> selectedDesign)
{
    // Both the range and the table must accept the number: 5 stays 5, while 0, 7 or no value gives
    // 2.
    if (!selectedDesign || *selectedDesign < 1 || *selectedDesign > 6 || !find(*selectedDesign))
        return kDefaultDesign;
    return *selectedDesign;
}

int DesignRegistry::chosenDesign()
{
    return chosenDesign(prefs::selectedDesign());
}

PrescriptionDesignScreen *DesignRegistry::create(int design, const QString &dbPath,
                                                 std::optional<qint64> prescriptionId,
                                                 QWidget *parent)
{
    // The result of find() is used without a null test, so kDefaultDesign must keep its row in the
    // table.
    return find(chosenDesign(design))->create(dbPath, prescriptionId, parent);
}

PrescriptionDesignScreen *DesignRegistry::createChosen(const QString &dbPath,
                                                       std::optional<qint64> prescriptionId,
                                                       QWidget *parent)
{
    return create(chosenDesign(), dbPath, prescriptionId, parent);
}

} // namespace kavoru::ui
