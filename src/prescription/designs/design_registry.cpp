/*
 * Keeps the one table of design entries, filled from builtInDesigns() on first use, and opens
 * pages from it. A requested number passes through chosenDesign() and entry() before create()
 * picks the page class. Callers receive pointers and references into the table, so entries may be
 * added or removed only at its end.
 */
#include "prescription/designs/design_registry.h"

#include "core/preferences.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/designs/screen/sheet_form_screen.h"

#include <algorithm>
#include <deque>

namespace kavoru::ui {
namespace {

// The table: the built-in designs, then any a test put in. A deque keeps every entry where it
// is while others are added or taken away at the end, so screens may hold on to theirs.
std::deque<DesignEntry> &table()
{
    // The first call must come after static initialisation, because builtInDesigns() reads strings
    // constructed at namespace scope in its own source file.
    static std::deque<DesignEntry> entries = [] {
        std::deque<DesignEntry> built;
        for (DesignEntry &entry : builtInDesigns())
            built.push_back(std::move(entry));
        return built;
    }();
    return entries;
}

} // namespace

QList<const DesignEntry *> DesignRegistry::entries()
{
    QList<const DesignEntry *> all;
    for (const DesignEntry &entry : table())
        all << &entry;
    return all;
}

QList<int> DesignRegistry::designs()
{
    QList<int> numbers;
    for (const DesignEntry &entry : table())
        numbers << entry.number;
    return numbers;
}

const DesignEntry *DesignRegistry::find(int design)
{
    for (const DesignEntry &entry : table())
        if (entry.number == design)
            return &entry;
    return nullptr;
}

const DesignEntry &DesignRegistry::entry(int design)
{
    // Safe to dereference only while the table holds kDefaultDesign, the number every unknown
    // design falls back to.
    return *find(chosenDesign(design));
}

int DesignRegistry::chosenDesign(std::optional<int> selectedDesign)
{
    if (!selectedDesign || !find(*selectedDesign))
        return kDefaultDesign;
    return *selectedDesign;
}

int DesignRegistry::chosenDesign()
{
    return chosenDesign(prefs::selectedDesign());
}

PrescriptionDesignScreen *DesignRegistry::create(int design, const QString &dbPath,
                                                 std::optional<qint64> prescriptionId, QWidget *parent)
{
    const DesignEntry &chosen = entry(design);
    // A screen factory takes precedence; an entry without one gets the shared form screen.
    if (chosen.screen)
        return chosen.screen(chosen, dbPath, prescriptionId, parent);
    return new SheetFormScreen(chosen, dbPath, prescriptionId, parent);
}

PrescriptionDesignScreen *DesignRegistry::createChosen(const QString &dbPath, std::optional<qint64> prescriptionId,
                                                       QWidget *parent)
{
    return create(chosenDesign(), dbPath, prescriptionId, parent);
}

PrescriptionDesignScreen *DesignRegistry::createRenewal(const QString &dbPath, qint64 sourceId, QWidget *parent)
{
    // Created without an id, so the page starts as a new prescription; `sourceId` is only what
    // renew() takes over.
    PrescriptionDesignScreen *page = createChosen(dbPath, std::nullopt, parent);
    page->renew(sourceId);
    return page;
}

DesignRegistry::ScopedTestEntry::ScopedTestEntry(DesignEntry entry)
{
    // find() returns the first match, so a second entry with the same number could never be
    // reached by number.
    Q_ASSERT_X(!find(entry.number), "DesignRegistry", "a design of that number is in the table");
    table().push_back(std::move(entry));
    m_entry = &table().back();
}

DesignRegistry::ScopedTestEntry::~ScopedTestEntry()
{
    std::deque<DesignEntry> &entries = table();
    const auto it =
        std::find_if(entries.begin(), entries.end(), [this](const DesignEntry &e) { return &e == m_entry; });
    // Scoped entries must end in the reverse order of their creation. Erasing from the middle of a
    // deque would invalidate the pointers held to other entries.
    Q_ASSERT(it == entries.end() - 1);
    if (it != entries.end())
        entries.erase(it);
}

} // namespace kavoru::ui
