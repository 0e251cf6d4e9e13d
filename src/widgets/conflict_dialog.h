#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kavoru::ui {

class MessageDialog;

// One field of an entry that another computer changed: its label, its value now and the
// value the doctor typed.
struct ConflictField {
    QString label;
    QString theirs;
    QString mine;
};

// What the doctor may do about it; an empty function is not offered.
struct ConflictChoices {
    std::function<void()> openTheirs;    // show their version to edit
    std::function<void()> saveAsNew;     // store what was typed as a new entry
    std::function<void()> replaceTheirs; // store what was typed over their change (asked first)
};

// The message of a save that found its entry changed or deleted on another computer since
// it was opened: what changed (each field's value now and the typed one) and when, and the
// choices. Every text is plain. The dialog's object name is "conflictDialog"; its buttons
// "conflictOpenTheirs", "conflictSaveAsNew", "conflictReplace" and the closing
// "messageButton" (keep editing). Replacing asks first ("confirmDialog"). A choice closes the
// dialog and then runs.
MessageDialog *showConflict(QWidget *parent, bool deleted, const QDateTime &changedAtUtc,
                            const QList<ConflictField> &fields, const ConflictChoices &choices);

// The conflict's text, for the dialog and tests: the sentence of what happened and when,
// then one line per field.
QString conflictMessage(bool deleted, const QDateTime &changedAtUtc, const QList<ConflictField> &fields);

} // namespace kavoru::ui
