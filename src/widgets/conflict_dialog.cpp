/*
 * Builds the dialog shown when a save meets an entry that was changed or deleted elsewhere.
 * showConflict() takes its text from conflictMessage() and turns each choice it was given into a
 * button, next to the one that keeps editing. Nothing is stored here: a click closes the dialog
 * and then runs the caller's function, with one more question before replacing.
 */
#include "widgets/conflict_dialog.h"

#include "core/translations.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace kavoru::ui {
namespace {

QString shown(const QString &value)
{
    return value.isEmpty() ? i18n::tr("conflict_empty_value") : value;
}

} // namespace

// A deletion takes precedence over the time, which is then not mentioned; an invalid time selects
// the sentence without one. With two fields the result is the sentence, an empty line and two
// field lines.
QString conflictMessage(bool deleted, const QDateTime &changedAtUtc, const QList<ConflictField> &fields)
{
    QString text;
    if (deleted)
        text = i18n::tr("conflict_deleted_msg");
    else if (changedAtUtc.isValid())
        text =
            i18n::tr("conflict_changed_at").arg(QLocale().toString(changedAtUtc.toLocalTime(), QLocale::ShortFormat));
    else
        text = i18n::tr("conflict_changed_unknown_time");
    // The fields stand apart from the sentence, one a line.
    if (!fields.isEmpty())
        text += QLatin1Char('\n');
    for (const ConflictField &field : fields) {
        text += QLatin1Char('\n');
        // For a deleted entry there is no current value to compare, so only the typed one is
        // listed. Passing all values to one arg() call fills the places in a single pass, so a
        // typed "%1" stays as it is.
        text += deleted ? i18n::tr("conflict_field_mine").arg(field.label, shown(field.mine))
                        : i18n::tr("conflict_field_line").arg(field.label, shown(field.theirs), shown(field.mine));
    }
    return text;
}

MessageDialog *showConflict(QWidget *parent, bool deleted, const QDateTime &changedAtUtc,
                            const QList<ConflictField> &fields, const ConflictChoices &choices)
{
    auto *dialog = new MessageDialog(parent, MessageDialog::Kind::Info,
                                     i18n::tr(deleted ? "conflict_deleted_title" : "conflict_changed_title"),
                                     conflictMessage(deleted, changedAtUtc, fields), i18n::tr("conflict_keep_editing"));
    dialog->setObjectName(QStringLiteral("conflictDialog"));
    dialog->button()->setAccessibleName(i18n::tr("conflict_keep_editing"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Their values come from another computer: never read as markup.
    if (auto *message = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage")))
        message->setTextFormat(Qt::PlainText);
    if (auto *title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->setTextFormat(Qt::PlainText);

    // The parent outlives the dialog; a choice runs after the dialog closed.
    const QPointer<QWidget> owner(parent);
    auto addChoice = [&](const char *textKey, const QString &objectName, const char *styleClass,
                         std::function<void()> action) {
        // A choice without a function gets no button.
        if (!action)
            return;
        auto *button = new QPushButton(i18n::tr(textKey));
        button->setObjectName(objectName);
        button->setAccessibleName(i18n::tr(textKey));
        // Push buttons in a dialog are auto-default otherwise, and Enter could then trigger a
        // choice.
        button->setAutoDefault(false);
        if (styleClass)
            setStyleClass(button, styleClass);
        dialog->addButton(button);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, action = std::move(action)] {
            dialog->accept();
            action();
        });
    };
    addChoice("conflict_open_theirs", QStringLiteral("conflictOpenTheirs"), nullptr, choices.openTheirs);
    addChoice("conflict_save_as_new", QStringLiteral("conflictSaveAsNew"), nullptr, choices.saveAsNew);
    // Checked here because the wrapping lambda below is never empty, so addChoice() would not
    // notice a missing function.
    if (choices.replaceTheirs) {
        addChoice("conflict_replace", QStringLiteral("conflictReplace"), "danger",
                  [owner, replace = choices.replaceTheirs] {
                      if (!owner)
                          return;
                      ConfirmDialog::ask(owner, i18n::tr("conflict_replace_confirm_title"),
                                         i18n::tr("conflict_replace_confirm_msg"), i18n::tr("cancel"),
                                         i18n::tr("conflict_replace_btn"), replace);
                  });
    }
    // open() returns at once, and the dialog deletes itself when closed, so callers must not keep
    // a bare pointer to it.
    dialog->open();
    return dialog;
}

} // namespace kavoru::ui
