#pragma once

#include "prescription/designs/screen/design_entry.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kavoru::ui {

class PrescriptionDesignScreen;

// The table of the prescription designs the program offers, and the one rule for the design
// a stored choice opens. Everything that opens "the chosen design" asks here.
class DesignRegistry
{
public:
    DesignRegistry() = delete;

    static constexpr int kDefaultDesign = 2;

    // Every design, in order.
    static QList<const DesignEntry *> entries();
    // The design numbers in the table, in order.
    static QList<int> designs();
    // The entry of `design`, or nullptr when the table has none.
    static const DesignEntry *find(int design);
    // The entry of the design chosenDesign(design) resolves to.
    static const DesignEntry &entry(int design);

    // The design shown for a stored "selected_design": a design in the table is itself;
    // absent, or a number the table does not hold, gives Design Two.
    static int chosenDesign(std::optional<int> selectedDesign);
    // The design shown for the preference as it is stored now.
    static int chosenDesign();

    // The page of `design` as chosenDesign() resolves it, new or for a stored prescription.
    static PrescriptionDesignScreen *create(int design, const QString &dbPath, std::optional<qint64> prescriptionId,
                                            QWidget *parent = nullptr);
    // The page of the design chosen in the preferences.
    static PrescriptionDesignScreen *createChosen(const QString &dbPath, std::optional<qint64> prescriptionId,
                                                  QWidget *parent = nullptr);

    // A new prescription in the chosen design renewing the stored prescription `sourceId`
    // (PrescriptionDesignScreen::renew), shown on a page of its own.
    static PrescriptionDesignScreen *createRenewal(const QString &dbPath, qint64 sourceId, QWidget *parent = nullptr);

    // For tests: puts a design of their own into the table while it lives, after the others;
    // every place that reads the table meets it as it meets the real designs.
    class ScopedTestEntry
    {
    public:
        explicit ScopedTestEntry(DesignEntry entry);
        ~ScopedTestEntry();
        ScopedTestEntry(const ScopedTestEntry &) = delete;
        ScopedTestEntry &operator=(const ScopedTestEntry &) = delete;
        const DesignEntry &entry() const { return *m_entry; }

    private:
        const DesignEntry *m_entry;
    };
};

// The designs the program is built with, in order (design_table.cpp).
QList<DesignEntry> builtInDesigns();

} // namespace kavoru::ui
