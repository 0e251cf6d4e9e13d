#include "prescription/design_message.h"

#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>

namespace kavoru::ui {

MessageDialog *showDesignMessage(QWidget *parent, const DesignTraits &traits, const QString &title,
                                 const QString &text, bool isSuccess, std::function<void()> onClosed)
{
    auto *dialog = MessageDialog::show(parent,
                                       isSuccess ? MessageDialog::Kind::Success
                                                 : MessageDialog::Kind::Error,
                                       title, text, std::move(onClosed), traits.okText);
    const QColor titleColor = isSuccess ? traits.successColor : traits.errorColor;
    const QColor buttonColor = traits.buttonColor.value_or(titleColor);
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        label->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold; color: %1;")
                                 .arg(hex(titleColor)));
    dialog->button()->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                       " padding: 7px 18px; font-weight: bold; }"
                       "QPushButton:hover { background: %2; }")
            .arg(hex(buttonColor), hex(buttonColor.darker(115))));
    return dialog;
}

} // namespace kavoru::ui
