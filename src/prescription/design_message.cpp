/*
 * Shows a design's result message by opening the shared message dialog first and then recolouring
 * it from the design's traits.
 */
#include "prescription/design_message.h"

#include "widgets/message_dialog.h"

namespace kavoru::ui {

MessageDialog *showDesignMessage(QWidget *parent, const DesignTraits &traits, const QString &title,
                                 const QString &text, bool isSuccess, std::function<void()> onClosed)
{
    auto *dialog = MessageDialog::show(parent,
                                       isSuccess ? MessageDialog::Kind::Success
                                                 : MessageDialog::Kind::Error,
                                       title, text, std::move(onClosed), traits.okText);
    const QColor titleColor = isSuccess ? traits.successColor : traits.errorColor;
    // buttonColor is optional: a design that leaves it empty gets a button in the title's colour.
    dialog->setColors(titleColor, traits.buttonColor.value_or(titleColor));
    return dialog;
}

} // namespace kavoru::ui
