/*
 * Masks a line edit and gives it a trailing button that uncovers the text while pressed. An action
 * added to the field brings the button with it; the button's pressed and released signals switch
 * echo mode and icon together, and i18n::bind supplies the texts.
 */
#include "widgets/password_field.h"

#include "core/translations.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace kavoru::ui {

void addPasswordReveal(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    // Masked with bullets (U+2022).
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    auto *reveal = field->addAction(icon(QStringLiteral("visibility"), colors::grey, 20),
                                    QLineEdit::TrailingPosition);
    // QLineEdit creates the tool button for the action by itself. The action's associated objects
    // include the line edit too, so the cast picks out the button and passes over the field.
    const auto owners = reveal->associatedObjects();
    for (QObject *owner : owners) {
        auto *button = qobject_cast<QToolButton *>(owner);
        if (!button)
            continue;
        button->setObjectName(field->objectName() + QStringLiteral("Reveal"));
        button->setCursor(Qt::PointingHandCursor);
        // The text shows only while the control is held down.
        QObject::connect(button, &QToolButton::pressed, field, [field, reveal] {
            field->setEchoMode(QLineEdit::Normal);
            reveal->setIcon(icon(QStringLiteral("visibility_off"), colors::accent, 20));
        });
        // Qt also emits released when the pointer is dragged off the held button, so the text is
        // masked again then too.
        QObject::connect(button, &QToolButton::released, field, [field, reveal] {
            field->setEchoMode(QLineEdit::Password);
            reveal->setIcon(icon(QStringLiteral("visibility"), colors::grey, 20));
        });
        i18n::bind(button, [button, reveal] {
            reveal->setToolTip(i18n::tr("show_password"));
            button->setToolTip(i18n::tr("show_password"));
            button->setAccessibleName(i18n::tr("show_password"));
        });
    }
}

} // namespace kavoru::ui
