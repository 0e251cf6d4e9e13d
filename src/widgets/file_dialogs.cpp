/*
 * Opens Qt's file and folder dialogs without blocking and hands the chosen path to a callback.
 * Each public call first tries the queue of prepared answers and builds a real dialog only when
 * that queue is empty. Both routes deliver the answer after the call has returned, and drop it if
 * the parent is gone by then. The queue and the list of recorded requests live as long as the
 * process, so what one test leaves behind reaches the next unless it is cleared.
 */
#include "widgets/file_dialogs.h"

#include <QFileDialog>
#include <QPointer>
#include <QQueue>
#include <QTimer>

namespace kavoru::ui::filedialogs {
namespace {

QQueue<QString> &answers()
{
    static QQueue<QString> queue;
    return queue;
}

QList<Request> &requests()
{
    static QList<Request> list;
    return list;
}

QString nameFilter(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &ext : extensions)
        patterns << QStringLiteral("*.") + ext;
    // {"db", "csv"} becomes "(*.db *.csv)"; an empty list gives an empty filter.
    return QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool answerFromQueue(QWidget *parent, Request request, const Done &done)
{
    if (answers().isEmpty())
        return false;
    const QString answer = answers().dequeue();
    requests().append(std::move(request));
    QPointer<QWidget> guard(parent);
    // Answers from the event loop, as a real dialog would, so a caller never sees its callback run
    // inside its own call.
    QTimer::singleShot(0, parent, [guard, answer, done] {
        if (guard)
            done(answer);
    });
    return true;
}

void run(QWidget *parent, QFileDialog *dialog, const Done &done)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(parent);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, guard, done](int result) {
        const QStringList files = dialog->selectedFiles();
        // The result is tested first because a cancelled dialog can still report a selection.
        const QString chosen = result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
        if (guard)
            done(chosen);
    });
    dialog->open();
}

} // namespace

void openFile(QWidget *parent, const QString &title, const QStringList &extensions, Done done)
{
    if (answerFromQueue(parent, {Request::Kind::Open, title, {}, extensions}, done))
        return;
    auto *dialog = new QFileDialog(parent, title, QString(), nameFilter(extensions));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    run(parent, dialog, done);
}

void saveFile(QWidget *parent, const QString &title, const QString &suggestedName, const QStringList &extensions,
              Done done)
{
    if (answerFromQueue(parent, {Request::Kind::Save, title, suggestedName, extensions}, done))
        return;
    auto *dialog = new QFileDialog(parent, title, QString(), nameFilter(extensions));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an ending gets the first extension, so the order of the list matters.
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    dialog->selectFile(suggestedName);
    run(parent, dialog, done);
}

void chooseFolder(QWidget *parent, const QString &title, Done done)
{
    if (answerFromQueue(parent, {Request::Kind::Folder, title, {}, {}}, done))
        return;
    auto *dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    run(parent, dialog, done);
}

void queueAnswer(const QString &answer)
{
    answers().enqueue(answer);
}

QList<Request> takeRequests()
{
    // Hands the records over and leaves the list empty, so each call returns only what came since
    // the last.
    return std::exchange(requests(), {});
}

void clearTestState()
{
    answers().clear();
    requests().clear();
}

} // namespace kavoru::ui::filedialogs
