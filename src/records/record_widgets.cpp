#include "records/record_widgets.h"

#include "prescription/design_registry.h"
#include "prescription/prescription_design_screen.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kavoru::ui::recordwidgets {

CardEditDialog *openTitleDialog(QWidget *parent, const QString &title, const QString &prompt,
                                const QString &placeholder, const QString &saveText,
                                const QString &text, int maxWidth,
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
    QObject::connect(dialog, &CardEditDialog::saveRequested, dialog,
                     [dialog, box, save = std::move(save)] {
                         const QString trimmed = box->text().trimmed();
                         if (trimmed.isEmpty() || dialog->isSaving())
                             return;
                         save(dialog, trimmed);
                     });
    dialog->open();
    box->setFocus();
    return dialog;
}

QWidget *createDesignPage(const QString &dbPath, qint64 id, QObject *context,
                          std::function<void()> onClosed)
{
    PrescriptionDesignScreen *page = DesignRegistry::createChosen(dbPath, id);
    if (page)
        QObject::connect(page, &PrescriptionDesignScreen::closed, context, std::move(onClosed));
    return page;
}

} // namespace kavoru::ui::recordwidgets
