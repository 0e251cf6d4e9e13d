#pragma once

#include "core/prescription_design.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kavoru::ui {

class PrescriptionDesignScreen;

// The prescription designs the program offers: each design number with its traits and the
// factory of its page, for a new prescription or for a stored one (by id). Everything that
// opens "the chosen design" asks here, so the rule for an unknown or unavailable design
// lives in one place.
class DesignRegistry
{
public:
    using Factory = std::function<PrescriptionDesignScreen *(
        const QString &dbPath, std::optional<qint64> prescriptionId, QWidget *parent)>;

    struct Entry {
        int design = 0;
        const DesignTraits *traits = nullptr;
        Factory create;
    };

    DesignRegistry() = delete;

    static constexpr int kDefaultDesign = 2;

    // The design shown for a stored "selected_design": absent, or not 1 and not 3 to 6, or a
    // design that is not in the table, gives Design Two.
    static int chosenDesign(std::optional<int> selectedDesign);
    // The design shown for the preference as it is stored now.
    static int chosenDesign();

    // The entry of `design`, or nullptr when the table has none.
    static const Entry *find(int design);
    // The design numbers in the table, in order.
    static QList<int> designs();

    // The page of `design` as chosenDesign() resolves it.
    static PrescriptionDesignScreen *create(int design, const QString &dbPath,
                                            std::optional<qint64> prescriptionId,
                                            QWidget *parent = nullptr);
    // The page of the design chosen in the preferences.
    static PrescriptionDesignScreen *createChosen(const QString &dbPath,
                                                  std::optional<qint64> prescriptionId,
                                                  QWidget *parent = nullptr);
};

} // namespace kavoru::ui
