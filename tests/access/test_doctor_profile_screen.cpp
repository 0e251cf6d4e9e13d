/*
 * Drives the setup wizard through its named fields and buttons inside a real application frame,
 * then checks the outcome in the clinic file, the stored preferences and the frame's stack of
 * screens. A test starts from cleared preferences, English texts and a documents folder of its
 * own, and opens the wizard with openWizard or through finish, which runs it to the dashboard.
 * Folder dialogs take their answers from a queue that has to be filled before the browse button is
 * clicked. Saving goes on after the click that starts it, so its result is waited for and not read
 * at once.
 */
#include "access/doctor_profile_screen.h"
#include "app/admin_dashboard_screen.h"
#include "app/application_frame.h"
#include "app/my_app.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/progress_ring.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kavoru;

namespace {

// One stored profile, in the column order of the SELECT in profileRows, which fills it by
// position: a field added or moved here needs the same change there. The password field holds the
// stored column as it is, which the tests expect to differ from what was typed.
struct ProfileRow {
    qint64 id;
    QString username;
    QString password;
    QString nameEn;
    QString nameLocal;
    QString specialtyEn;
    QString specialtyLocal;
    QString phone;
    QString address;
};

// Reads the whole table and not just one row, so that a test can also show that a second save
// added no second profile. The order by id makes the result the same from run to run.
QList<ProfileRow> profileRows(const QString &path)
{
    QList<ProfileRow> rows;
    db::Connection c = DatabaseHelper::openDatabase(path);
    db::Statement s = c.prepare(
        QStringLiteral("SELECT id, username, password, name_en, name_local, specialty_en, specialty_local, phone, "
                       "address_local FROM doctor_profile ORDER BY id"));
    while (s.step())
        rows.append(
            {s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6), s.text(7), s.text(8)});
    return rows;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot of the same name without that ending, and init and cleanup stand round each row, so
// rows do not share a frame or preferences.
class TestDoctorProfileScreen : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Replaced by each openWizard call: the new frame is built first, then the assignment deletes
    // the old one. Pointers to screens of an earlier frame must not be used after that.
    std::unique_ptr<ui::ApplicationFrame> m_frame;
    // A QPointer, since this class does not delete the screen itself: it turns null when the
    // screen goes and never dangles.
    QPointer<QWidget> m_home;

    // The wizard pushed over the welcome screen, as the welcome screen opens it.
    ui::DoctorProfileScreen *openWizard()
    {
        m_frame = std::make_unique<ui::ApplicationFrame>();
        m_home = ui::MyApp::createHomeScreen();
        m_frame->push(m_home);
        // Returned as a raw pointer that holds only while the wizard lives. The tests that leave
        // the wizard expect it to be deleted soon afterwards and watch that through a QPointer.
        auto *wizard = new ui::DoctorProfileScreen;
        m_frame->push(wizard);
        m_frame->resize(1200, 800);
        m_frame->show();
        // Some tests ask isVisible, which is true only inside a shown window. An exposure that
        // does not come in time gives a warning and lets the test go on.
        if (!QTest::qWaitForWindowExposed(m_frame.get()))
            qWarning("window not exposed");
        return wizard;
    }

    // Finds a child by its type and object name, so those names are a contract between the wizard
    // and these tests. A missing child ends the whole run through qFatal, which is why callers use
    // the result without a null check. The type has to be given for anything but a QLineEdit.
    template <typename T = QLineEdit> static T *field(QWidget *wizard, const char *name)
    {
        T *f = wizard->findChild<T *>(QString::fromLatin1(name));
        if (!f)
            qFatal("no field %s", name);
        return f;
    }

    static QPushButton *button(QWidget *wizard, const char *name) { return field<QPushButton>(wizard, name); }

    // Waits for the message dialog, checks its text, closes it.
    static bool expectMessage(const QString &message)
    {
        if (!QTest::qWaitFor([] { return test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")); }))
            return false;
        // The wait above only tells that a dialog exists, so it is looked up once more to get at
        // it.
        auto *dialog = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        const bool ok = dialog->kind() == ui::MessageDialog::Kind::Error
                        && dialog->titleText() == QStringLiteral("Error") && dialog->messageText() == message
                        && dialog->maximumWidth() <= 368;
        if (!ok)
            qWarning() << "message:" << dialog->titleText() << dialog->messageText();
        // The dialog is closed even when its text was wrong, so that it does not stay open over
        // the tests that follow.
        dialog->button()->click();
        // After a right text the call also waits until the dialog is gone, so the next search by
        // the same object name cannot find this one again. After a wrong text it returns false
        // without waiting.
        return ok && QTest::qWaitFor([] {
                   return !test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
               });
    }

    // Fills the profile, moves to the database step, picks `folder` and goes to security.
    void goToSecurity(ui::DoctorProfileScreen *wizard, const QString &nameLocal, const QString &folder)
    {
        field(wizard, "nameLocalField")->setText(nameLocal);
        button(wizard, "mainButton")->click();
        QCOMPARE(wizard->currentStep(), 1);
        // The answer has to be in the queue before the click that asks for it. The folder may
        // reach the wizard only after a turn of the event loop, so the comparison below keeps
        // trying.
        ui::filedialogs::queueAnswer(folder);
        button(wizard, "browseButton")->click();
        QTRY_COMPARE(wizard->dbFolder(), folder);
        button(wizard, "mainButton")->click();
        QCOMPARE(wizard->currentStep(), 2);
    }

    // Runs the whole wizard; true when the dashboard opened on the new file.
    // The clinic file the wizard makes in `folder`, as the system writes its path.
    static QString clinicFileIn(const QString &folder)
    {
        // The result is compared as text with the dashboard's path and with the recent entries, so
        // the separators have to match too: on Windows these are backslashes.
        return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("velmora_clinic_management.db")));
    }

    // Opens a wizard of its own, which replaces the frame of an earlier call, so one test can call
    // it several times. It reports trouble by returning false, so callers wrap it in QVERIFY.
    bool finish(const QString &nameLocal, const QString &folder, const QString &username, const QString &password,
                const QString &confirmation)
    {
        ui::DoctorProfileScreen *wizard = openWizard();
        goToSecurity(wizard, nameLocal, folder);
        // A failed QCOMPARE inside goToSecurity returns only from that helper, not from here, so
        // the step is checked again before the security fields are filled.
        if (wizard->currentStep() != 2)
            return false;
        field(wizard, "usernameField")->setText(username);
        field(wizard, "passwordField")->setText(password);
        field(wizard, "confirmPasswordField")->setText(confirmation);
        button(wizard, "mainButton")->click();
        if (!QTest::qWaitFor([&] { return qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen()); }, 15000))
            return false;
        auto *dashboard = qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen());
        // A depth of 1 shows that the dashboard took the place of the welcome screen and the
        // wizard and was not pushed over them.
        return m_frame->depth() == 1 && dashboard->dbPath() == clinicFileIn(folder);
    }

private slots:
    void initTestCase() { test::initUiTests(); }

    // Runs before each test and each data row, and so also undoes what the one before changed: the
    // language, the documents folder, the recent list and queued dialog answers.
    void init()
    {
        prefs::clearAll();
        ui::filedialogs::clearTestState();
        ui::MyApp::setLanguage(QStringLiteral("en"));
        const QString documents = m_env.documentsDir();
        // The folder is captured by value because the function stays installed after init has
        // returned.
        seams::setDocumentsDir([documents] { return documents; });
    }

    void cleanup()
    {
        // The frame goes first, and then the event loop gets one turn to deal with deletions and
        // events still posted before the next init.
        m_frame.reset();
        QTest::qWait(0);
    }

    void startsOnTheProfileWithTheDefaultFolder()
    {
        ui::DoctorProfileScreen *wizard = openWizard();
        QCOMPARE(wizard->currentStep(), 0);
        QVERIFY(!wizard->isSaving());
        // The default folder may arrive after the wizard is shown, so it is waited for; the field
        // is compared only once the wizard holds it.
        QTRY_COMPARE(
            wizard->dbFolder(),
            QDir::toNativeSeparators(QDir(m_env.documentsDir()).filePath(QStringLiteral("Velmora_Clinic_Data"))));
        QCOMPARE(field(wizard, "dbFolderField")->text(), QDir::toNativeSeparators(wizard->dbFolder()));
        QVERIFY(field(wizard, "dbFolderField")->isReadOnly());
        QCOMPARE(field(wizard, "usernameField")->text(), QStringLiteral("admin"));
        QCOMPARE(field(wizard, "nameEnField")->placeholderText(), QStringLiteral("DR. SAMIR"));
        // The password shows only while its reveal control is held down.
        QLineEdit *password = field(wizard, "passwordField");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        auto *reveal = wizard->findChild<QToolButton *>(QStringLiteral("passwordFieldReveal"));
        QVERIFY(reveal);
        QCOMPARE(reveal->accessibleName(), QStringLiteral("Show password"));
        // The signals are emitted directly, so this covers what the wizard does on press and
        // release and not the mouse handling of the button.
        emit reveal->pressed();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        emit reveal->released();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!button(wizard, "previousStepButton")->isVisible());
        QCOMPARE(button(wizard, "mainButton")->text(), QStringLiteral("Next"));
        QCOMPARE(wizard->findChild<QWidget *>(QStringLiteral("stepPanel"))->width(), 260);
        QCOMPARE(wizard->findChild<QWidget *>(QStringLiteral("stepTile0"))->property("stepState").toString(),
                 QStringLiteral("current"));
        QVERIFY(test::controlsWithoutAccessibleName(wizard).isEmpty());
    }

    void nextChecksEachStep()
    {
        // No Documents folder known: the folder stays empty until one is chosen.
        seams::setDocumentsDir([] { return QString(); });
        ui::DoctorProfileScreen *wizard = openWizard();
        // That no folder arrives cannot be waited for as an event, so a short pause gives a late
        // one the chance to show up before the checks.
        QTest::qWait(50);
        // Three spaces count as no name: the step refuses them just as it would an empty field.
        field(wizard, "nameLocalField")->setText(QStringLiteral("   "));
        button(wizard, "mainButton")->click();
        QVERIFY(expectMessage(QStringLiteral("Please enter the doctor's name in Pashto or Dari.")));
        QCOMPARE(wizard->currentStep(), 0);

        // Only the local name is needed.
        field(wizard, "nameLocalField")->setText(QStringLiteral("ډاکټر احمد"));
        button(wizard, "mainButton")->click();
        QCOMPARE(wizard->currentStep(), 1);
        QVERIFY(wizard->dbFolder().isEmpty());
        button(wizard, "mainButton")->click();
        QVERIFY(expectMessage(QStringLiteral("Please choose a folder for the database.")));
        QCOMPARE(wizard->currentStep(), 1);

        // A cancelled dialog keeps the folder; a chosen one replaces it.
        const QString chosen = m_env.path(QStringLiteral("chosen"));
        ui::filedialogs::queueAnswer(chosen);
        button(wizard, "browseButton")->click();
        QTRY_COMPARE(wizard->dbFolder(), chosen);
        // An empty answer stands for a cancelled dialog.
        ui::filedialogs::queueAnswer(QString());
        button(wizard, "browseButton")->click();
        // Two clicks on the browse button make two requests, and the last of them is the cancelled
        // one.
        const auto requests = ui::filedialogs::takeRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last().kind, ui::filedialogs::Request::Kind::Folder);
        QCOMPARE(requests.last().title, QStringLiteral("Choose the database folder"));
        QTest::qWait(20);
        QCOMPARE(wizard->dbFolder(), chosen);

        // Back keeps what was typed.
        button(wizard, "mainButton")->click();
        QCOMPARE(wizard->currentStep(), 2);
        QCOMPARE(button(wizard, "mainButton")->text(), QStringLiteral("Finish"));
        button(wizard, "previousStepButton")->click();
        button(wizard, "previousStepButton")->click();
        QCOMPARE(wizard->currentStep(), 0);
        QCOMPARE(field(wizard, "nameLocalField")->text(), QStringLiteral("ډاکټر احمد"));
        QCOMPARE(wizard->dbFolder(), chosen);
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        // Both fields hold the same two spaces, so they do match: the message can only come from
        // the check for an empty password, which has to ignore spaces.
        QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("  ")
                               << QStringLiteral("Please enter a password.");
        QTest::newRow("different") << QStringLiteral("secret1") << QStringLiteral("secret2")
                                   << QStringLiteral("The passwords do not match.");
    }
    void passwordChecks()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        ui::DoctorProfileScreen *wizard = openWizard();
        const QString folder = m_env.path(QStringLiteral("checks"));
        goToSecurity(wizard, QStringLiteral("ډاکټر"), folder);
        field(wizard, "passwordField")->setText(password);
        field(wizard, "confirmPasswordField")->setText(confirmation);
        button(wizard, "mainButton")->click();
        // Asked right after the click: the refusal comes before any saving starts.
        QVERIFY(!wizard->isSaving());
        QVERIFY(expectMessage(message));
        QCOMPARE(wizard->currentStep(), 2);
        // Neither choosing the folder nor the refused finish may create it or add a recent entry.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(prefs::recentDatabases().isEmpty());
    }

    void finishStoresTheProfile_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("storedUsername");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::newRow("user name given") << QStringLiteral("  doctor ") << QStringLiteral("doctor")
                                         << QStringLiteral("secret") << QStringLiteral("secret");
        QTest::newRow("empty user name: the local name") << QStringLiteral("   ") << QStringLiteral("ډاکټر احمد")
                                                         << QStringLiteral("secret") << QStringLiteral("secret");
        // As typed the two texts differ, with spaces on both sides in one and only at the end of
        // the other. They are accepted because they are equal once trimmed.
        QTest::newRow("spaces around the password") << QStringLiteral("admin") << QStringLiteral("admin")
                                                    << QStringLiteral("  secret ") << QStringLiteral("secret  ");
    }
    void finishStoresTheProfile()
    {
        QFETCH(QString, username);
        QFETCH(QString, storedUsername);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        // A folder whose parents do not exist yet.
        const QString folder = m_env.path(QStringLiteral("new/deep/%1").arg(QTest::currentDataTag()));
        ui::DoctorProfileScreen *wizard = openWizard();
        // The spaces round the name are deliberate: the stored name and the recent entry are
        // expected without them.
        goToSecurity(wizard, QStringLiteral("  ډاکټر احمد "), folder);
        // Fill the optional fields on the way back.
        button(wizard, "previousStepButton")->click();
        button(wizard, "previousStepButton")->click();
        field(wizard, "nameEnField")->setText(QStringLiteral(" Dr. Ahmad "));
        field<QPlainTextEdit>(wizard, "specialtyLocalField")->setPlainText(QStringLiteral(" داخله "));
        field<QPlainTextEdit>(wizard, "specialtyEnField")->setPlainText(QStringLiteral("Internal medicine"));
        field(wizard, "phoneField")->setText(QStringLiteral("0700 123 456"));
        field(wizard, "addressField")->setText(QStringLiteral("کابل"));
        // Two clicks lead from step 0 to step 2. The database step lets the second one pass
        // without a dialog because the folder chosen earlier is still held.
        button(wizard, "mainButton")->click();
        button(wizard, "mainButton")->click();
        QCOMPARE(wizard->currentStep(), 2);
        field(wizard, "usernameField")->setText(username);
        field(wizard, "passwordField")->setText(password);
        field(wizard, "confirmPasswordField")->setText(confirmation);

        // Watches for the wizard's deletion, after which the raw pointer must not be touched.
        QPointer<ui::DoctorProfileScreen> guard = wizard;
        button(wizard, "mainButton")->click();
        // While saving: the button is disabled and shows a progress ring instead of its text.
        QVERIFY(wizard->isSaving());
        QVERIFY(!button(wizard, "mainButton")->isEnabled());
        QVERIFY(button(wizard, "mainButton")->text().isEmpty());
        QCOMPARE(button(wizard, "mainButton")->accessibleName(), QStringLiteral("Finish"));
        QVERIFY(wizard->findChild<ui::ProgressRing *>(QStringLiteral("savingRing"))->isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen()), 15000);
        const QString path = clinicFileIn(folder);
        auto *dashboard = qobject_cast<ui::AdminDashboardScreen *>(m_frame->currentScreen());
        QCOMPARE(dashboard->dbPath(), path);
        QCOMPARE(m_frame->depth(), 1);
        // The wizard may outlive the change of screens by a turn of the event loop, so its end is
        // waited for.
        QTRY_VERIFY(guard.isNull());

        const QList<ProfileRow> rows = profileRows(path);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].username, storedUsername);
        QCOMPARE(rows[0].nameLocal, QStringLiteral("ډاکټر احمد"));
        QCOMPARE(rows[0].nameEn, QStringLiteral("Dr. Ahmad"));
        QCOMPARE(rows[0].specialtyLocal, QStringLiteral("داخله"));
        QCOMPARE(rows[0].specialtyEn, QStringLiteral("Internal medicine"));
        QCOMPARE(rows[0].phone, QStringLiteral("0700 123 456"));
        QCOMPARE(rows[0].address, QStringLiteral("کابل"));
        QVERIFY(rows[0].password != password.trimmed()); // a record, never the text itself
        QVERIFY(DatabaseHelper::verifyPassword(QStringLiteral("secret"), rows[0].password).matches);
        // Holds only for the row with spaces: the password is stored from its trimmed text, so the
        // text with its spaces must not match the record.
        if (password != password.trimmed())
            QVERIFY(!DatabaseHelper::verifyPassword(password, rows[0].password).matches);
        QVERIFY(DatabaseHelper::verifyLogin(path, storedUsername, QStringLiteral("secret")));

        // An entry is the local name, a bar and the path. The name is the doctor's and not the
        // user name, which differs from it in two of the rows.
        QCOMPARE(prefs::recentDatabases(), QStringList{QStringLiteral("ډاکټر احمد|") + path});
    }

    // A folder that already holds a clinic file: its rows stay, its one profile row is
    // overwritten (and with it the credentials).
    void finishIntoAnExistingClinic()
    {
        const QString folder = m_env.path(QStringLiteral("existing"));
        const QString path = clinicFileIn(folder);
        test::createClinic(path, QStringLiteral("old"), QStringLiteral("oldpass"));
        {
            // The block ends this connection before the wizard opens and writes the same file.
            db::Connection c = DatabaseHelper::openDatabase(path);
            c.exec(QStringLiteral("INSERT INTO medicines (name_1) VALUES ('Paracetamol')"));
            c.exec(QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('Karim')"));
        }
        const qint64 oldId = profileRows(path).first().id;
        // The clinic is already listed, second and under an old name. The finish has to move it to
        // the front under the new name, so the list still has two entries at the end.
        prefs::setRecentDatabases({QStringLiteral("other|C:/other.db"), QStringLiteral("old name|") + path});

        QVERIFY(finish(QStringLiteral("ډاکټر نوی"), folder, QStringLiteral("new"), QStringLiteral("newpass"),
                       QStringLiteral("newpass")));
        const QList<ProfileRow> rows = profileRows(path);
        QCOMPARE(rows.size(), 1);
        // The unchanged id shows that the wizard wrote over the profile row and did not add
        // another beside it.
        QCOMPARE(rows[0].id, oldId);
        QCOMPARE(rows[0].username, QStringLiteral("new"));
        QCOMPARE(rows[0].nameLocal, QStringLiteral("ډاکټر نوی"));
        QCOMPARE(rows[0].nameEn, QString(QLatin1String(""))); // an empty field is stored as empty text
        QVERIFY(DatabaseHelper::verifyLogin(path, QStringLiteral("new"), QStringLiteral("newpass")));
        QVERIFY(!DatabaseHelper::verifyLogin(path, QStringLiteral("old"), QStringLiteral("oldpass")));
        db::Connection c = DatabaseHelper::openDatabase(path);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM medicines")), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions")), 1);
        QCOMPARE(prefs::recentDatabases(),
                 (QStringList{QStringLiteral("ډاکټر نوی|") + path, QStringLiteral("other|C:/other.db")}));
    }

    // A folder whose clinic file is empty or another program's: the wizard writes nothing into
    // it and says why.
    void finishIntoAFileThatIsNoClinic_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("cause");
        QTest::newRow("empty file") << QByteArray() << i18n::tr("error_cause_empty_file");
        // Repeating the 6 bytes 300 times gives 1800 bytes of plain text, so the file is refused
        // for its content and not for being empty.
        QTest::newRow("text file") << QByteArray("notes\n").repeated(300) << i18n::tr("error_cause_damaged");
    }
    void finishIntoAFileThatIsNoClinic()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, cause);
        // The row's name becomes part of the folder name with its spaces replaced: "empty file"
        // gives noclinic-empty-file.
        const QString folder =
            m_env.path(QStringLiteral("noclinic-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        const QString path = clinicFileIn(folder);
        test::writeFile(path, bytes);
        ui::DoctorProfileScreen *wizard = openWizard();
        goToSecurity(wizard, QStringLiteral("ډاکټر"), folder);
        field(wizard, "usernameField")->setText(QStringLiteral("new"));
        field(wizard, "passwordField")->setText(QStringLiteral("pw"));
        field(wizard, "confirmPasswordField")->setText(QStringLiteral("pw"));
        button(wizard, "mainButton")->click();
        ui::MessageDialog *dialog = nullptr;
        // The assignment inside the condition keeps the dialog that ended the wait, so it need not
        // be searched for again.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))),
                                 10000);
        QCOMPARE(m_frame->currentScreen(), wizard);
        // Only the cause is looked for, because the message may have other text round it.
        QVERIFY2(dialog->messageText().contains(cause), qPrintable(dialog->messageText()));
        dialog->button()->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Comparing the bytes shows that the refused file was left as it was; the empty one must
        // still be empty.
        QCOMPARE(file.readAll(), bytes);
    }

    void sameFolderTwiceGivesOneEntry()
    {
        // The list after each run: first; then other, first; then second, other. The third run
        // uses the first folder again, so its entry replaces the old one and moves to the front,
        // which leaves two entries and not three.
        const QString folder = m_env.path(QStringLiteral("twice"));
        const QString path = clinicFileIn(folder);
        QVERIFY(
            finish(QStringLiteral("first"), folder, QStringLiteral("a"), QStringLiteral("p1"), QStringLiteral("p1")));
        const QString other = m_env.path(QStringLiteral("elsewhere"));
        QVERIFY(
            finish(QStringLiteral("other"), other, QStringLiteral("b"), QStringLiteral("p2"), QStringLiteral("p2")));
        QVERIFY(
            finish(QStringLiteral("second"), folder, QStringLiteral("c"), QStringLiteral("p3"), QStringLiteral("p3")));
        const QStringList recent = prefs::recentDatabases();
        QCOMPARE(recent.size(), 2);
        QCOMPARE(recent.first(), QStringLiteral("second|") + path);
        QCOMPARE(profileRows(path).size(), 1);
    }

    // A folder that cannot be created: the message names the failure and the wizard stays
    // on the security step with everything kept.
    void uncreatableFolderKeepsTheWizard()
    {
        ui::DoctorProfileScreen *wizard = openWizard();
        // The folder would have to be made inside one that cannot be written to, so the failure
        // comes only when the wizard tries to create it.
        const QString folder = test::unwritableFolder(m_env) + QStringLiteral("/clinic");
        goToSecurity(wizard, QStringLiteral("ډاکټر احمد"), folder);
        field(wizard, "usernameField")->setText(QStringLiteral("doctor"));
        field(wizard, "passwordField")->setText(QStringLiteral("secret"));
        field(wizard, "confirmPasswordField")->setText(QStringLiteral("secret"));
        button(wizard, "mainButton")->click();
        // The inputs pass the wizard's own checks and saving does start, so the message below
        // reports a failed save and not a refused field.
        QVERIFY(wizard->isSaving());
        QTRY_VERIFY_WITH_TIMEOUT(test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")), 10000);
        auto *dialog = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        QVERIFY2(dialog->messageText().startsWith(QStringLiteral("Could not create the database: ")),
                 qPrintable(dialog->messageText()));
        // The opening words alone are not enough: some cause has to follow them.
        QVERIFY(dialog->messageText().size() > QStringLiteral("Could not create the database: ").size());
        // Given the dialog's own text, this call checks the rest, its kind, title and width, and
        // closes it.
        QVERIFY(expectMessage(dialog->messageText()));

        QCOMPARE(m_frame->currentScreen(), wizard);
        QCOMPARE(wizard->currentStep(), 2);
        // A failed save has to give the button back with its text and hide the ring, so that the
        // user can choose another folder and try again.
        QVERIFY(!wizard->isSaving());
        QVERIFY(button(wizard, "mainButton")->isEnabled());
        QCOMPARE(button(wizard, "mainButton")->text(), QStringLiteral("Finish"));
        QVERIFY(!wizard->findChild<ui::ProgressRing *>(QStringLiteral("savingRing"))->isVisible());
        QCOMPARE(field(wizard, "nameLocalField")->text(), QStringLiteral("ډاکټر احمد"));
        QCOMPARE(field(wizard, "usernameField")->text(), QStringLiteral("doctor"));
        QCOMPARE(field(wizard, "passwordField")->text(), QStringLiteral("secret"));
        QCOMPARE(field(wizard, "confirmPasswordField")->text(), QStringLiteral("secret"));
        QCOMPARE(wizard->dbFolder(), folder);
    }

    void headerBackReturnsToWelcome()
    {
        ui::DoctorProfileScreen *wizard = openWizard();
        QPointer<ui::DoctorProfileScreen> guard = wizard;
        field(wizard, "nameLocalField")->setText(QStringLiteral("ډاکټر"));
        button(wizard, "mainButton")->click();
        // Pressed on the second step, this leaves the wizard altogether, unlike
        // previousStepButton, which goes back one step inside it.
        button(wizard, "headerBackButton")->click();
        QCOMPARE(m_frame->currentScreen(), m_home.data());
        QCOMPARE(m_frame->depth(), 1);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(prefs::recentDatabases().isEmpty());
        // The default folder is only a suggestion until the wizard finishes, so leaving early must
        // not have created it.
        QVERIFY(!QFileInfo::exists(QDir(m_env.documentsDir()).filePath(QStringLiteral("Velmora_Clinic_Data"))));
    }

    void rightToLeftAndRelabelled_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Pashto") << QStringLiteral("ps");
        QTest::newRow("Dari") << QStringLiteral("fa");
    }
    void rightToLeftAndRelabelled()
    {
        QFETCH(QString, language);
        ui::DoctorProfileScreen *wizard = openWizard();
        // The language changes while the wizard is open, so this tests that texts and layout
        // change in place and not only when the wizard is built.
        ui::MyApp::setLanguage(language);
        QCOMPARE(button(wizard, "mainButton")->text(), i18n::tr("next_btn"));
        QCOMPARE(button(wizard, "headerBackButton")->text(), i18n::tr("back_btn"));
        QCOMPARE(field(wizard, "nameLocalField")->accessibleName(), i18n::tr("doc_name_local_label"));
        QWidget *panel = wizard->findChild<QWidget *>(QStringLiteral("stepPanel"));
        QWidget *card = wizard->findChild<QWidget *>(QStringLiteral("stepContentCard"));
        // The step panel stands on the start side: the right, right to left.
        QTRY_VERIFY(panel->x() > card->x());
        QVERIFY(test::controlsWithoutAccessibleName(wizard).isEmpty());
        ui::MyApp::setLanguage(QStringLiteral("en"));
        // Going back to English shows that the mirroring is undone as well. The positions are
        // waited for because a layout may move its widgets only after the change.
        QTRY_VERIFY(panel->x() < card->x());
        QCOMPARE(button(wizard, "mainButton")->text(), QStringLiteral("Next"));
    }
};

int main(int argc, char **argv)
{
    // The application has to exist before any widget is made. As the test object is declared after
    // it, it is destroyed first, along with a frame it might still hold.
    QApplication app(argc, argv);
    TestDoctorProfileScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_doctor_profile_screen.moc"
