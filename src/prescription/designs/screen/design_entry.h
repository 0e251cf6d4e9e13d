#pragma once

#include "core/translations.h"
#include "prescription/session/design_traits.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kavoru::ui {

class PrescriptionDesignScreen;
class PrescriptionDraft;
class PrescriptionSheet;
struct DesignEntry;

// Makes page 0, 1, ... of a design's printable sheets, showing `draft`.
using DesignSheetFactory = std::function<PrescriptionSheet *(PrescriptionDraft *draft, int page)>;
// Makes the page of a design with a screen of its own.
using DesignScreenFactory = std::function<PrescriptionDesignScreen *(
    const DesignEntry &entry, const QString &dbPath, std::optional<qint64> prescriptionId, QWidget *parent)>;

// The region captured for each PDF page: the sheet with empty strips above and below it.
struct CapturedRegion {
    int stripAbove = 0;
    int stripBelow = 0;
};

// A design's card on the settings page: a picture and the text of `labelKey` followed by the
// design's number.
struct DesignCardLook {
    const char *labelKey = KV_TR_KEY("design_label");
    QString icon = QStringLiteral("description");
};

// One prescription design: everything the program knows of it, read by the registry, the
// settings page, the dashboard and the lists that open a saved prescription.
struct DesignEntry {
    int number = 0; // the value of "selected_design" that chooses it
    QString name;   // "Design Two": for people reading tests, samples and logs
    DesignTraits traits;
    // The page: the shared form screen showing the sheets `sheet` makes, each in `capture`;
    // or, for a design with a screen of its own (the free layout, Design Five), `screen`.
    DesignSheetFactory sheet;
    CapturedRegion capture;
    DesignScreenFactory screen;
    DesignCardLook card;
};

} // namespace kavoru::ui
