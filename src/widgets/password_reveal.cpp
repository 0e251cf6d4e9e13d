#include "widgets/password_reveal.h"

#include "core/translations.h"
#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace kavoru::ui {

QToolButton *addPasswordReveal(QLineEdit *field, const QString &buttonName)
{
    field->setEchoMode(QLineEdit::Password);
    // A password is typed and masked left to right in every language: the dots line up with
    // the user name above them and the symbol stays at the right end.
    field->setLayoutDirection(Qt::LeftToRight);
    QAction *reveal =
        field->addAction(icon(QStringLiteral("visibility"), colors::grey, 20), QLineEdit::TrailingPosition);
    QToolButton *button = nullptr;
    const auto owners = reveal->associatedObjects();
    for (QObject *owner : owners) {
        if ((button = qobject_cast<QToolButton *>(owner)))
            break;
    }
    if (!button)
        return nullptr;
    button->setObjectName(buttonName);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QToolButton::pressed, field, [field, reveal] {
        field->setEchoMode(QLineEdit::Normal);
        reveal->setIcon(icon(QStringLiteral("visibility_off"), colors::accent, 20));
    });
    QObject::connect(button, &QToolButton::released, field, [field, reveal] {
        field->setEchoMode(QLineEdit::Password);
        // A password is typed and masked left to right in every language: the dots line up with
        // the user name above them and the symbol stays at the right end.
        field->setLayoutDirection(Qt::LeftToRight);
        reveal->setIcon(icon(QStringLiteral("visibility"), colors::grey, 20));
    });
    i18n::bind(button, [button, reveal] {
        reveal->setToolTip(i18n::tr("show_password"));
        button->setToolTip(i18n::tr("show_password"));
        button->setAccessibleName(i18n::tr("show_password"));
    });
    return button;
}

} // namespace kavoru::ui
