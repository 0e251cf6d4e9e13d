/*
 * Builds labels whose text is bound to a translation key, alone or above an input. The callback
 * given to i18n::bind does the first filling as well as later ones, so no text is set here
 * directly.
 */
#include "widgets/form_fields.h"

#include "core/translations.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kavoru::ui {

QLabel *translatedLabel(const char *key, const char *styleClass, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setStyleClass(label, styleClass);
    const QString k = QString::fromLatin1(key);
    i18n::bind(label, [label, k] { label->setText(i18n::tr(k)); });
    return label;
}

QWidget *labelledField(const char *labelKey, QWidget *input, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(box);
    setStyleClass(label, "fieldLabel");
    label->setWordWrap(true);
    label->setBuddy(input);
    // The box becomes the input's parent and so deletes it. The callback below writes to both
    // widgets, so the input must not be deleted on its own.
    input->setParent(box);
    column->addWidget(label);
    column->addWidget(input);
    const QString k = QString::fromLatin1(labelKey);
    i18n::bind(label, [label, input, k] {
        label->setText(i18n::tr(k));
        input->setAccessibleName(i18n::tr(k));
    });
    return box;
}

} // namespace kavoru::ui
