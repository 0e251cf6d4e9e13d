#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kavoru::ui::filedialogs {

// The answer of a file dialog: the chosen path, or an empty text when it was cancelled.
using Done = std::function<void(const QString &path)>;

// Each opens its dialog without blocking and calls `done` on the UI thread afterwards -- but
// only while `parent` exists. `extensions` are bare ("db", "csv").
void openFile(QWidget *parent, const QString &title, const QStringList &extensions, Done done);
void saveFile(QWidget *parent, const QString &title, const QString &suggestedName, const QStringList &extensions,
              Done done);
void chooseFolder(QWidget *parent, const QString &title, Done done);

// The test seam: while answers are queued, no dialog is shown; each request takes the next
// answer (an empty text stands for "cancelled") and is recorded for the test to inspect.
struct Request {
    enum class Kind {
        Open,
        Save,
        Folder
    };
    Kind kind;
    QString title;
    QString suggestedName;
    QStringList extensions;
};
void queueAnswer(const QString &answer);
QList<Request> takeRequests();
void clearTestState();

} // namespace kavoru::ui::filedialogs
