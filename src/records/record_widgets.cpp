/*
 * Builds the dialogs, pages and text lines that record screens share. Opening a stored
 * prescription takes two steps: its design is read in the background, then the page for that
 * design is built and handed to the caller. A renewal page is built at once, without that read.
 * The page makers leave showing the page to the caller and only tie its closing to a callback,
 * while the title dialog and the reprint question show themselves. Nothing is kept between calls,
 * so everything a later callback needs travels in its captures.
 */
#include "records/record_widgets.h"

#include "prescription/designs/design_registry.h"
#include "core/async.h"
#include "core/translations.h"
#include "data/prescription_store.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/designs/prescription_reprint.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kavoru::ui::recordwidgets {

// The dialog only collects the title: storing it, marking the dialog as saving and closing it are
// left to `save`, which gets the dialog for that purpose.
CardEditDialog *openTitleDialog(QWidget *parent, const QString &title, const QString &prompt,
                                const QString &placeholder, const QString &saveText, const QString &text, int maxWidth,
                                std::function<void(CardEditDialog *, const QString &)> save)
{
    auto *dialog = new CardEditDialog(parent, title, saveText, maxWidth);
    if (auto *heading = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        setStyleTone(heading, "amber");
    setStyleTone(dialog->saveButton(), "amber");
    auto *box = new QLineEdit(text);
    box->setObjectName(QStringLiteral("titleBox"));
    box->setPlaceholderText(placeholder);
    setStyleTone(box, "amber");
    dialog->addField(prompt, box);
    QObject::connect(dialog, &CardEditDialog::saveRequested, dialog, [dialog, box, save = std::move(save)] {
        const QString trimmed = box->text().trimmed();
        // A second press while a save is running is ignored, which works only if `save` calls
        // setSaving(true) before it starts its work.
        if (trimmed.isEmpty() || dialog->isSaving())
            return;
        save(dialog, trimmed);
    });
    dialog->open();
    box->setFocus();
    return dialog;
}

QWidget *createDesignPage(const QString &dbPath, qint64 id, QObject *context, std::function<void()> onClosed,
                          std::optional<int> printedOn)
{
    PrescriptionDesignScreen *page = DesignRegistry::createStored(printedOn, dbPath, id);
    // There may be no page to connect, and the null then goes back to the caller, who must check
    // for it.
    if (page)
        QObject::connect(page, &PrescriptionDesignScreen::closed, context, std::move(onClosed));
    return page;
}

void openDesignPage(const QString &dbPath, qint64 id, QObject *context, std::function<void(QWidget *page)> opened,
                    std::function<void()> onClosed)
{
    // Both outcomes of the read end here, so `opened` is called once either way. The callbacks are
    // copied, not moved, because this function is itself copied into two handlers.
    auto open = [dbPath, id, context, opened, onClosed](std::optional<int> printedOn) {
        opened(createDesignPage(dbPath, id, context, onClosed, printedOn));
    };
    runInBackground(
        context, [dbPath, id] { return PrescriptionStore::storedDesign(dbPath, id); },
        [open](const std::optional<int> &printedOn) { open(printedOn); },
        [open](const Failure &failure) {
            logFailure(QStringLiteral("Error reading a prescription's design: "), failure);
            // A failed read is only logged; without a design number the page still opens, on the
            // chosen design.
            open(std::nullopt);
        });
}

QWidget *createRenewalPage(const QString &dbPath, qint64 id, QObject *context, std::function<void()> onClosed)
{
    PrescriptionDesignScreen *page = DesignRegistry::createRenewal(dbPath, id);
    QObject::connect(page, &PrescriptionDesignScreen::closed, context, std::move(onClosed));
    return page;
}

// Each fact is trimmed and skipped when blank, so the separator never stands beside an empty part.
// Names and free text are isolated so that their writing direction does not disturb the rest of
// the line.
QString patientFacts(const PrescriptionListRow &row)
{
    QStringList parts;
    if (!row.fatherName.trimmed().isEmpty())
        parts << i18n::tr("patient_father_of").arg(i18n::isolate(row.fatherName.trimmed()));
    const QString age = row.age.trimmed();
    bool number = false;
    // An age that is a whole number gets the translated years text; anything else is shown as
    // written. "45" goes through the years text, "6 months" fails toInt and stays as it is, and a
    // blank age adds nothing.
    const int years = age.toInt(&number);
    if (number)
        parts << i18n::tr("patient_age_years").arg(years);
    else if (!age.isEmpty())
        parts << i18n::isolate(age);
    // Only "m" and "f" are shown; an empty or other value leaves the sex out.
    if (row.sex == QLatin1String("m"))
        parts << i18n::tr("patient_sex_male");
    else if (row.sex == QLatin1String("f"))
        parts << i18n::tr("patient_sex_female");
    if (!row.fileNumber.trimmed().isEmpty())
        parts << i18n::tr("patient_file_number").arg(i18n::isolateLeftToRight(row.fileNumber.trimmed()));
    return parts.join(QStringLiteral(" · "));
}

void askReprint(QWidget *parent, const QString &dbPath, qint64 id)
{
    MessageDialog *dialog = MessageDialog::show(parent, MessageDialog::Kind::Info, i18n::tr("reprint_dialog_title"),
                                                i18n::tr("reprint_dialog_msg"), {}, i18n::tr("cancel"));
    dialog->setObjectName(QStringLiteral("reprintDialog"));
    dialog->button()->setAccessibleName(i18n::tr("cancel"));
    // Cancel is the plain way out; writing the PDF again is the filled, default choice.
    setStyleClass(dialog->button(), "plain");
    // Both settings are needed: an auto-default button can become the one Enter presses as soon as
    // it has the focus.
    dialog->button()->setDefault(false);
    dialog->button()->setAutoDefault(false);
    // Capturing by reference is fine here because the lambda runs only inside this function; the
    // click handler below outlives it and therefore copies what it uses.
    auto addChoice = [&](const char *textKey, const QString &objectName, const QString &iconName,
                         PrescriptionReprint::Output output) {
        const QString text = i18n::tr(textKey);
        const bool primary = output == PrescriptionReprint::Output::Pdf;
        auto *button = new QPushButton(icon(iconName, primary ? Qt::white : colors::accent, 18), text);
        button->setObjectName(objectName);
        button->setAccessibleName(text);
        button->setAutoDefault(false);
        if (primary) {
            setStyleClass(button, "primary");
            button->setDefault(true);
        }
        dialog->addButton(button);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, parent, dbPath, id, output] {
            // The question closes first, and the reprint's messages then belong to `parent`, not
            // to the dialog that is going away.
            dialog->accept();
            PrescriptionReprint::startWithMessages(parent, dbPath, id, output);
        });
    };
    addChoice("reprint_pdf_btn", QStringLiteral("reprintPdfButton"), QStringLiteral("picture_as_pdf"),
              PrescriptionReprint::Output::Pdf);
    addChoice("reprint_print_btn", QStringLiteral("reprintPrintButton"), QStringLiteral("print"),
              PrescriptionReprint::Output::Print);
}

} // namespace kavoru::ui::recordwidgets
