#pragma once

#include "data/prescriptions_store.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kavoru::ui {

class CardEditDialog;

namespace recordwidgets {

// The one-field dialog of a title (adding to or renaming a special prescription): the title
// in bold amber, a small semibold prompt, the text box holding `text` with the keyboard
// focus, "cancel" and a filled amber save button. `save` receives the trimmed text when it
// is not empty; an empty text does nothing and the dialog stays open.
CardEditDialog *openTitleDialog(QWidget *parent, const QString &title, const QString &prompt,
                                const QString &placeholder, const QString &saveText, const QString &text, int maxWidth,
                                std::function<void(CardEditDialog *, const QString &)> save);

// The page of the stored prescription `id` on the design it was printed on, `printedOn`
// (DesignRegistry::storedDesign: the chosen design when it has none or that design is no
// longer offered), or nullptr; `onClosed` runs (while `context` exists) when the page is closed.
QWidget *createDesignPage(const QString &dbPath, qint64 id, QObject *context, std::function<void()> onClosed,
                          std::optional<int> printedOn = std::nullopt);

// Reads the design the stored prescription `id` was printed on (off the UI thread), then gives
// its page (createDesignPage; nullptr when none could be made) to `opened`, while `context`
// exists. When the design cannot be
// read the page opens on the chosen design, whose own load then tells the doctor why.
void openDesignPage(const QString &dbPath, qint64 id, QObject *context, std::function<void(QWidget *page)> opened,
                    std::function<void()> onClosed);

// A new prescription in the chosen design renewing the stored prescription `id`, on a page of
// its own; `onClosed` runs (while `context` exists) when the page is closed.
QWidget *createRenewalPage(const QString &dbPath, qint64 id, QObject *context, std::function<void()> onClosed);

// What tells a card's patient apart from a namesake, as one line: father's name, age (as
// written on the prescription), sex and file number, each when known; empty when none is.
QString patientFacts(const PrescriptionListRow &row);

// The question of a reprint of the stored prescription `id`: print it (the system's print
// dialog) or write its PDF again; then the reprint, which stores nothing, and its message.
void askReprint(QWidget *parent, const QString &dbPath, qint64 id);

} // namespace recordwidgets
} // namespace kavoru::ui
