/*
 * Builds a design's message dialog and the buttons offered once a PDF is written.
 * showDesignMessage turns each action into a button whose click hands the open dialog and the
 * button back to the action's `run`. savedPdfActions makes such actions for printing, viewing and
 * locating the PDF; they hold their own copies of path and pages, so they do not depend on the
 * save that produced them. A failed print or open is shown as a second message over the first.
 */
#include "prescription/session/design_message.h"

#include "core/seams.h"
#include "core/translations.h"
#include "prescription/paper/page_printer.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace kavoru::ui {
namespace {

// A failure of a further action, shown over the message it came from.
void showActionError(MessageDialog *message, const QString &text)
{
    MessageDialog::show(message, MessageDialog::Kind::Error, i18n::tr("error_title"), text);
}

void openWithDesktop(MessageDialog *message, const QString &path)
{
    if (!seams::openUrl(QUrl::fromLocalFile(path)))
        showActionError(message, i18n::tr("open_file_error") + QDir::toNativeSeparators(path));
}

} // namespace

MessageDialog *showDesignMessage(QWidget *parent, const DesignTraits &traits, const QString &title, const QString &text,
                                 bool isSuccess, std::function<void()> onClosed,
                                 const QList<DesignMessageAction> &actions)
{
    auto *dialog = MessageDialog::show(parent, isSuccess ? MessageDialog::Kind::Success : MessageDialog::Kind::Error,
                                       title, text, std::move(onClosed), traits.okText);
    const QColor titleColor = isSuccess ? traits.successColor : traits.errorColor;
    // Without a button colour of its own the design's buttons follow the title, so in an error
    // message the action icons take errorColor.
    const QColor buttonColor = traits.buttonColor.value_or(titleColor);
    dialog->setColors(titleColor, buttonColor);
    for (const DesignMessageAction &action : actions) {
        auto *button = new QPushButton(icon(action.iconName, buttonColor, 18), action.text);
        button->setObjectName(action.objectName);
        // A push button inside a QDialog is auto-default unless told otherwise, and Enter could
        // then press it instead of OK.
        button->setAutoDefault(false);
        dialog->addButton(button);
        // The dialog is the connection's context, so the handler goes when the dialog does. `run`
        // is copied because `actions` may be a temporary of the caller.
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, button, run = action.run] { run(dialog, button); });
    }
    return dialog;
}

QList<DesignMessageAction> savedPdfActions(const QString &pdfPath, const PrintedPages &pages)
{
    QList<DesignMessageAction> actions;
    // Empty pages leave out the print button; the two buttons below need only the path.
    if (!pages.isEmpty()) {
        actions << DesignMessageAction{
            i18n::tr("print_btn"), QStringLiteral("printButton"), QStringLiteral("print"),
            [pages = pages.paper, name = QFileInfo(pdfPath).completeBaseName()](MessageDialog *message,
                                                                                QPushButton *button) {
                // One print at a time: the button waits until this one is done or cancelled.
                const QPointer<QPushButton> guard(button);
                button->setEnabled(false);
                printing::printWithDialog(
                    message, pages, name, [message, guard](bool, const std::optional<Failure> &failure) {
                        // The print may end after the button is gone, and the guard is then null.
                        if (guard)
                            guard->setEnabled(true);
                        if (failure)
                            showActionError(message, i18n::tr("print_error") + failure->messageWithDetails());
                    });
            }};
    }
    actions << DesignMessageAction{
        i18n::tr("open_pdf_btn"), QStringLiteral("openPdfButton"), QStringLiteral("picture_as_pdf"),
        [pdfPath](MessageDialog *message, QPushButton *) { openWithDesktop(message, pdfPath); }};
    actions << DesignMessageAction{i18n::tr("show_in_folder_btn"), QStringLiteral("showInFolderButton"),
                                   QStringLiteral("folder_open"), [pdfPath](MessageDialog *message, QPushButton *) {
                                       openWithDesktop(message, QFileInfo(pdfPath).absolutePath());
                                   }};
    return actions;
}

} // namespace kavoru::ui
