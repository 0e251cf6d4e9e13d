/*
 * Shows a warning with two buttons that lead back to a writable clinic. Restoring runs in the
 * background and reports in a dialog; going on asks first and then lifts the read-only mark of the
 * path. Both ways end alike on success: the bar hides, then emits writable.
 */
#include "app/read_only_bar.h"

#include "core/async.h"
#include "core/log.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/clinic_backup.h"
#include "data/connection.h"
#include "widgets/icons.h"
#include "widgets/message_dialog.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kavoru::ui {

ReadOnlyBar::ReadOnlyBar(const QString &dbPath, QWidget *parent)
    : QFrame(parent)
    , m_dbPath(dbPath)
{
    setObjectName(QStringLiteral("readOnlyBar"));
    setStyleClass(this, "readOnlyBar");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(iconPixmap(QStringLiteral("error"), colors::amber, 20, devicePixelRatioF()));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("readOnlyText"));
    m_text->setWordWrap(true);
    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("restoreBackupButton"));
    setStyleClass(m_restore, "primary");
    m_goOn = new QPushButton(this);
    m_goOn->setObjectName(QStringLiteral("goOnWritingButton"));
    setStyleClass(m_goOn, "dangerPlain");
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The text takes all spare width and may wrap to several lines, which is why the symbol is
    // held at the top and the buttons in the middle.
    layout->addWidget(m_text, 1);
    layout->addWidget(m_restore, 0, Qt::AlignVCenter);
    layout->addWidget(m_goOn, 0, Qt::AlignVCenter);
    connect(m_restore, &QPushButton::clicked, this, &ReadOnlyBar::restore);
    connect(m_goOn, &QPushButton::clicked, this, &ReadOnlyBar::goOnWriting);
    // The constructor sets no texts itself; they come from retranslate through this binding.
    i18n::bind(this, [this] { retranslate(); });
    // Without an explicit hide, Qt would show this child together with its parent.
    hide();
}

QString ReadOnlyBar::text() const
{
    return m_text->text();
}

void ReadOnlyBar::retranslate()
{
    m_text->setText(i18n::tr("read_only_banner"));
    setAccessibleName(m_text->text());
    m_restore->setText(i18n::tr("read_only_restore"));
    m_restore->setAccessibleName(m_restore->text());
    m_goOn->setText(i18n::tr("read_only_go_on"));
    m_goOn->setAccessibleName(m_goOn->text());
}

void ReadOnlyBar::restore()
{
    // Disabled until one of the two callbacks runs, so a second click cannot start another restore
    // on the same file.
    m_restore->setEnabled(false);
    // The worker gets its own copies of path, folder and time and does not touch the bar, which
    // belongs to the GUI thread.
    const QString dbPath = m_dbPath;
    const QString folder = data::backupsFolder();
    const QDateTime now = seams::now();
    runInBackground(
        this, [dbPath, folder, now] { return data::restoreNewestBackup(dbPath, folder, now); },
        [this](const data::RestoreResult &result) {
            m_restore->setEnabled(true);
            diagnostics::logError(QStringLiteral("Clinic file restored: "),
                                  m_dbPath + QStringLiteral(" from ") + result.backup
                                      + QStringLiteral("; the damaged file was kept as ") + result.keptDamaged);
            // Hiding comes before the signal, so a listener finds the bar already gone; the
            // message opens last and does not hold the listeners up.
            hide();
            emit writable();
            MessageDialog::show(
                window(), MessageDialog::Kind::Success, i18n::tr("restore_done_title"),
                i18n::tr("restore_done_msg").arg(pathInSentence(result.backup), pathInSentence(result.keptDamaged)));
        },
        [this](const Failure &failure) {
            // The bar stays visible after a failure, and the enabled button lets the user try
            // again.
            m_restore->setEnabled(true);
            logFailure(QStringLiteral("Clinic file not restored: "), failure);
            MessageDialog::show(window(), MessageDialog::Kind::Error, i18n::tr("restore_failed"),
                                failure.messageWithDetails());
        });
}

void ReadOnlyBar::goOnWriting()
{
    ConfirmDialog::ask(window(), i18n::tr("read_only_go_on_title"), i18n::tr("read_only_go_on_msg"), i18n::tr("no"),
                       i18n::tr("read_only_go_on"), [this] {
                           // The mark is lifted before writable is emitted, so a listener that
                           // saves at once no longer meets it.
                           db::keepReadOnly(m_dbPath, false);
                           diagnostics::logError(
                               QStringLiteral("The user chose to go on writing into the damaged clinic file: "),
                               m_dbPath);
                           hide();
                           emit writable();
                       });
}

} // namespace kavoru::ui
