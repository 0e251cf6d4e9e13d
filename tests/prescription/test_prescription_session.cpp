// The prescription being written and its session, without a widget: what the sheets and
// screens rely on, checked against the rows the session stores.

#include "core/medicine_line.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "data/patient_store.h"
#include "data/prescription_store.h"
#include "prescription/designs/design_registry.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/paper/sheet_check.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "support/server_test_support.h"
#include "support/test_support.h"
#include "support/ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QPainter>
#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::PrescriptionDraft;
using ui::PrescriptionSession;
using ui::SessionMessage;

namespace {

// One white A4 page at screen size: what a capture of the sheets hands the save.
ui::CapturedSheets onePage(const QStringList &unprinted = {})
{
    paper::Recorder recorder;
    {
        QPainter painter(recorder.beginPage(QSizeF(794, 1123), Qt::white));
        painter.drawText(QPointF(40, 40), QStringLiteral("Rx"));
    }
    return {printedPages(recorder.finish(), QStringLiteral("Rx")), unprinted};
}

qint64 count(const QString &dbPath, const char *sql)
{
    return test::scalar(dbPath, QString::fromLatin1(sql));
}

} // namespace

class TestPrescriptionSession : public QObject
{
    Q_OBJECT

    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }

    // A session of `design` on the test clinic, loaded, every page captured as onePage().
    std::unique_ptr<PrescriptionSession> open(int design, std::optional<qint64> id = std::nullopt)
    {
        auto session = std::make_unique<PrescriptionSession>(m_db, id, ui::DesignRegistry::entry(design).traits);
        session->setCapture([] { return onePage(); });
        session->start();
        if (!QTest::qWaitFor([&] { return !session->isLoading(); }, 10000))
            return nullptr;
        return session;
    }

    qint64 storeOne()
    {
        PrescriptionFields fields = test::patientFields(QStringLiteral("Zarmina"));
        fields.age = QStringLiteral("7");
        fields.weight = QStringLiteral("21");
        fields.diagnosis = QStringLiteral("Otitis media");
        fields.visitDate = QStringLiteral("1403/2/1 (2024-4-20)");
        return PrescriptionStore::save(m_db, test::designRules(2).storage, std::nullopt, fields,
                                       {test::medicine(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-1-0"))});
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        qputenv("USERPROFILE", QFile::encodeName(home()));
    }
    void cleanupTestCase()
    {
        qunsetenv("USERPROFILE");
        // Nothing in here made a widget.
        QVERIFY(QApplication::allWidgets().isEmpty());
    }
    void init()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
        test::createCatalogueClinic(m_db);
    }

    // The draft tells of a change only when there is one; setFields changes only the fields
    // it is given; while locked no line comes or goes, though the fields stay editable.
    void draftChanges()
    {
        PrescriptionDraft draft{HeaderValues{}};
        QSignalSpy fields(&draft, &PrescriptionDraft::fieldChanged);
        QSignalSpy lines(&draft, &PrescriptionDraft::linesChanged);
        QVERIFY(draft.isEmpty());

        draft.setField(Field::Diagnosis, QStringLiteral("Otitis"));
        draft.setField(Field::Diagnosis, QStringLiteral("Otitis"));
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields.at(0).at(0).value<Field>(), Field::Diagnosis);
        QVERIFY(draft.isEmpty()); // a diagnosis alone is not a prescription

        PrescriptionFields other = test::patientFields(QStringLiteral("Nabi"));
        other.age = QStringLiteral("64");
        other.diagnosis = QStringLiteral("Hypertension");
        draft.setFields(other, {Field::PatientName, Field::Age});
        QCOMPARE(draft.fields().patientName, QStringLiteral("Nabi"));
        QCOMPARE(draft.fields().age, QStringLiteral("64"));
        QCOMPARE(draft.fields().diagnosis, QStringLiteral("Otitis"));
        QVERIFY(!draft.isEmpty());

        draft.addLine(test::medicine(QStringLiteral("ORS"), QStringLiteral("1-1")));
        draft.setLocked(true);
        draft.addLine(test::medicine(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-1")));
        draft.removeLine(0);
        draft.setField(Field::Bp, QStringLiteral("120/80"));
        QCOMPARE(draft.lines().size(), 1);
        QCOMPARE(draft.fields().bp, QStringLiteral("120/80"));
        draft.setLocked(false);
        draft.removeLine(5); // out of range: nothing
        draft.removeLine(0);
        QVERIFY(draft.lines().isEmpty());
        QCOMPARE(lines.size(), 2);
    }

    // Opening a new prescription: today's date, the catalogue, and the clinic's own
    // letterhead only when the clinic has a profile.
    void newSessionLoads_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::newRow("no profile: the sample letterhead") << false;
        QTest::newRow("profile: the clinic's letterhead") << true;
    }
    void newSessionLoads()
    {
        QFETCH(bool, profile);
        if (profile) {
            m_db = m_env.path(QStringLiteral("profile%1.db").arg(++m_clinic));
            test::createClinic(m_db, "doctor", "secret", QStringLiteral("ډاکټر احمد"));
        }
        auto session = open(2);
        QVERIFY(session);
        const PrescriptionDraft *draft = session->draft();
        QCOMPARE(draft->fields().visitDate, todayVisitDate(session->traits().dateStyle));
        QCOMPARE(draft->hasClinicHeader(), profile);
        if (profile)
            QCOMPARE(draft->header().nameLocal, QStringLiteral("ډاکټر احمد"));
        else
            QCOMPARE(draft->header(), session->traits().sampleHeader);
        QCOMPARE(draft->catalogue().medicines.size(), profile ? 0 : 2);
    }

    // A save stores what the draft holds, writes its PDF, says so and leaves an empty form
    // with today's date for the next patient; a refused or empty one stores nothing.
    void saveNew_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("unprinted");
        QTest::addColumn<bool>("stored");
        QTest::newRow("saved") << QStringLiteral("Zarmina") << QStringList() << true;
        QTest::newRow("Pashto name") << QStringLiteral("زرمینه احمدزۍ") << QStringList() << true;
        QTest::newRow("refused: a field does not print")
            << QStringLiteral("Zarmina") << QStringList{QStringLiteral("diagnosis")} << false;
        QTest::newRow("refused: lines do not print")
            << QStringLiteral("Zarmina") << QStringList{QString::fromLatin1(ui::sheetcheck::kMedicineLines)} << false;
        QTest::newRow("empty form") << QString() << QStringList() << false;
    }
    void saveNew()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, unprinted);
        QFETCH(bool, stored);
        auto session = open(2);
        QVERIFY(session);
        session->setCapture([unprinted] { return onePage(unprinted); });
        PrescriptionDraft *draft = session->draft();
        draft->setField(Field::PatientName, name);
        draft->setField(Field::Diagnosis, QStringLiteral("Acute otitis media"));
        if (!name.isEmpty())
            draft->addLine(test::medicine(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-1-0")));

        QSignalSpy messages(session.get(), &PrescriptionSession::messageRequested);
        QSignalSpy succeeded(session.get(), &PrescriptionSession::saveSucceeded);
        QSignalSpy refused(session.get(), &PrescriptionSession::saveRefused);
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY(!session->isSaving());
        const auto message = messages.at(0).at(0).value<SessionMessage>();
        QCOMPARE(message.isSuccess, stored);
        QVERIFY(!message.closesPage);
        QCOMPARE(count(m_db, "SELECT COUNT(*) FROM prescriptions"), stored ? 1 : 0);
        QCOMPARE(refused.size(), unprinted.isEmpty() ? 0 : 1);
        if (!unprinted.isEmpty())
            QCOMPARE(message.text, ui::sheetcheck::refusal(unprinted));
        if (!stored) {
            QCOMPARE(draft->fields().patientName, name); // nothing typed is lost
            return;
        }
        QCOMPARE(succeeded.size(), 1);
        const QString pdf = succeeded.at(0).at(0).toString();
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        QVERIFY(message.text.contains(QDir::toNativeSeparators(pdf)));

        const PrescriptionData data = PrescriptionStore::load(m_db, session->traits().storage, 1);
        QVERIFY(data.prescription);
        QCOMPARE(data.prescription->fields.patientName, name);
        QCOMPARE(data.prescription->fields.diagnosis, QStringLiteral("Acute otitis media"));
        QCOMPARE(data.prescription->lines.size(), 1);
        QCOMPARE(data.prescription->lines.at(0).name, QStringLiteral("Amoxicillin"));

        QVERIFY(draft->isEmpty());
        QVERIFY(draft->fields().diagnosis.isEmpty());
        QCOMPARE(draft->fields().visitDate, todayVisitDate(session->traits().dateStyle));
    }

    // An opened prescription shows what is stored, and its save changes that row (no second
    // one); OK on the success message closes its page where the design says so.
    void openedPrescriptionSavesInPlace()
    {
        const qint64 id = storeOne();
        auto session = open(2, id);
        QVERIFY(session);
        QVERIFY(session->foundStored());
        PrescriptionDraft *draft = session->draft();
        QCOMPARE(draft->fields().patientName, QStringLiteral("Zarmina"));
        QCOMPARE(draft->fields().visitDate, QStringLiteral("1403/2/1 (2024-4-20)"));
        QCOMPARE(draft->lines().size(), 1);

        draft->setField(Field::Diagnosis, QStringLiteral("Otitis media, both ears"));
        QSignalSpy messages(session.get(), &PrescriptionSession::messageRequested);
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        const auto message = messages.at(0).at(0).value<SessionMessage>();
        QVERIFY(message.isSuccess);
        QCOMPARE(message.closesPage, session->traits().okClosesEditedPage);
        QCOMPARE(count(m_db, "SELECT COUNT(*) FROM prescriptions"), 1);
        const PrescriptionData data = PrescriptionStore::load(m_db, session->traits().storage, id);
        QCOMPARE(data.prescription->fields.diagnosis, QStringLiteral("Otitis media, both ears"));
        // An opened prescription stays on the form after its save.
        QCOMPARE(draft->fields().patientName, QStringLiteral("Zarmina"));
    }

    // A renewal takes the patient's name, age and weight and the lines, keeps today's date and
    // leaves the clinical readings empty; it is saved as a new prescription. A source that is
    // gone says so and leaves the form empty.
    void renewal()
    {
        const qint64 id = storeOne();
        auto session = open(2);
        QVERIFY(session);
        session->renewFrom(id);
        QTRY_VERIFY(!session->isLoading());
        const PrescriptionDraft *draft = session->draft();
        QCOMPARE(draft->fields().patientName, QStringLiteral("Zarmina"));
        QCOMPARE(draft->fields().age, QStringLiteral("7"));
        QCOMPARE(draft->fields().weight, QStringLiteral("21"));
        QVERIFY(draft->fields().diagnosis.isEmpty());
        QCOMPARE(draft->fields().visitDate, todayVisitDate(session->traits().dateStyle));
        QCOMPARE(draft->lines().size(), 1);

        QSignalSpy messages(session.get(), &PrescriptionSession::messageRequested);
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY(messages.at(0).at(0).value<SessionMessage>().isSuccess);
        QCOMPARE(count(m_db, "SELECT COUNT(*) FROM prescriptions"), 2);

        auto gone = open(2);
        QVERIFY(gone);
        QSignalSpy goneMessages(gone.get(), &PrescriptionSession::messageRequested);
        gone->renewFrom(999);
        QTRY_VERIFY(!goneMessages.isEmpty());
        const auto message = goneMessages.at(0).at(0).value<SessionMessage>();
        QVERIFY(!message.isSuccess);
        QCOMPARE(message.text, i18n::tr("renew_source_missing"));
        QVERIFY(gone->draft()->isEmpty());
    }

    // The patient an allergy is noted for: a medicine whose name, second name or category
    // holds an allergy (or is held by it), case ignored; names too short to tell are ignored.
    void allergyMatching_data()
    {
        QTest::addColumn<QString>("allergies");
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QString>("name2");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("matched");
        QTest::newRow("category") << "penicillin"
                                  << "Amoxicillin"
                                  << "Amoxil"
                                  << "Penicillins"
                                  << "penicillin";
        QTest::newRow("second name, case") << "Sulfa; AMOXIL"
                                           << "Amoxicillin"
                                           << "amoxil"
                                           << ""
                                           << "AMOXIL";
        QTest::newRow("name within the allergy") << "aspirin tablets"
                                                 << "Aspirin"
                                                 << ""
                                                 << ""
                                                 << "aspirin tablets";
        QTest::newRow("Dari comma and Pashto name") << "سلفا، پنسلین"
                                                    << "پنسلین جی"
                                                    << ""
                                                    << ""
                                                    << "پنسلین";
        QTest::newRow("no match") << "penicillin"
                                  << "Paracetamol"
                                  << ""
                                  << "Analgesics"
                                  << "";
        QTest::newRow("too short to tell") << "b, c"
                                           << "Vitamin B complex"
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("no allergies") << ""
                                      << "Amoxicillin"
                                      << ""
                                      << "Penicillins"
                                      << "";
    }
    void allergyMatching()
    {
        QFETCH(QString, allergies);
        QFETCH(QString, name1);
        QFETCH(QString, name2);
        QFETCH(QString, category);
        QFETCH(QString, matched);
        PrescriptionDraft draft{HeaderValues{}};
        Patient patient;
        patient.id = 4;
        patient.name = QStringLiteral("Mohammad Nabi");
        patient.allergies = allergies;
        draft.setPatient(patient);
        QCOMPARE(draft.allergyMatching(name1, name2, category), matched);
    }

    // Writing for a patient: the chosen namesake gets the prescription and its age from the
    // birth year; a new name makes a patient with the facts given beside the sheet (the birth
    // year from the typed age); typing another name leaves the chosen patient; a renewal
    // stays with the patient, gives today's age, marks the copied weight with its date and
    // warns of a line the patient is allergic to.
    void writingForPatients()
    {
        const int year = QDate::currentDate().year();
        test::runSql(m_db, QStringLiteral("UPDATE categories SET name = 'Penicillins'"));
        Patient nabi;
        nabi.name = QStringLiteral("Mohammad Nabi");
        nabi.fatherName = QStringLiteral("Gul Agha");
        nabi.birthYear = year - 7;
        nabi.allergies = QStringLiteral("penicillin");
        const qint64 boy = PatientStore::create(m_db, nabi);
        nabi.fatherName = QStringLiteral("Abdul Wahid");
        nabi.birthYear = year - 64;
        nabi.allergies.clear();
        const qint64 man = PatientStore::create(m_db, nabi);

        auto session = open(2);
        QVERIFY(session);
        PrescriptionDraft *draft = session->draft();
        draft->choosePatient(*PatientStore::summary(m_db, boy), year);
        QCOMPARE(draft->fields().patientName, QStringLiteral("Mohammad Nabi"));
        QCOMPARE(draft->fields().age, QStringLiteral("7"));
        draft->setField(Field::Weight, QStringLiteral("22"));
        draft->addLine(test::medicine(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-1-0")));
        QSignalSpy messages(session.get(), &PrescriptionSession::messageRequested);
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY(messages.takeFirst().at(0).value<SessionMessage>().isSuccess);
        const QList<PrescriptionListRow> boys = PatientStore::history(m_db, boy);
        QCOMPARE(boys.size(), 1);
        QVERIFY(PatientStore::history(m_db, man).isEmpty());
        QVERIFY(!draft->hasChosenPatient()); // cleared for the next patient

        // A chosen patient whose name is typed over is no longer the patient.
        draft->choosePatient(*PatientStore::summary(m_db, man), year);
        QCOMPARE(draft->offeredWeight(), QString());
        draft->setField(Field::PatientName, QStringLiteral("Karim"));
        QVERIFY(!draft->hasChosenPatient());
        draft->setPatientFacts(QStringLiteral("Rahim"), QStringLiteral("m"), std::nullopt);
        draft->setField(Field::Age, QStringLiteral("30 years"));
        draft->addLine(test::medicine(QStringLiteral("Paracetamol"), QStringLiteral("1-1-1")));
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY(messages.takeFirst().at(0).value<SessionMessage>().isSuccess);
        const QList<PatientSummary> karims = PatientStore::list(m_db, QStringLiteral("Karim"));
        QCOMPARE(karims.size(), 1);
        QCOMPARE(karims.first().patient.fatherName, QStringLiteral("Rahim"));
        QCOMPARE(karims.first().patient.sex, QStringLiteral("m"));
        QCOMPARE(karims.first().patient.birthYear, std::optional<int>(year - 30));
        QCOMPARE(karims.first().prescriptions, qint64(1));
        QVERIFY(PatientStore::history(m_db, man).isEmpty());

        // The boy's visit, stored last year with the age of then.
        test::runSql(m_db, QStringLiteral("UPDATE prescriptions SET age = '6', visit_date = '2025-11-02' WHERE id = %1")
                               .arg(boys.first().id));
        auto renewed = open(2);
        QVERIFY(renewed);
        QSignalSpy renewMessages(renewed.get(), &PrescriptionSession::messageRequested);
        renewed->renewFrom(boys.first().id);
        QTRY_VERIFY(!renewed->isLoading());
        const PrescriptionDraft *again = renewed->draft();
        QCOMPARE(again->patient().id, boy);
        QCOMPARE(again->fields().age, QStringLiteral("7"));
        QVERIFY(!again->isCarried(Field::Age));
        QCOMPARE(again->fields().weight, QStringLiteral("22"));
        QVERIFY(again->isCarried(Field::Weight));
        QCOMPARE(again->carriedFrom(), QStringLiteral("2025-11-02"));
        QCOMPARE(
            renewed->allergyWarnings(),
            QStringList{
                i18n::tr("allergy_line_warning").arg(QStringLiteral("penicillin"), QStringLiteral("Amoxicillin"))});
        QTRY_VERIFY(!renewMessages.isEmpty());
        QCOMPARE(renewMessages.takeFirst().at(0).value<SessionMessage>().title, i18n::tr("allergy_title"));
        renewed->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!renewMessages.isEmpty(), 10000);
        QVERIFY(renewMessages.takeFirst().at(0).value<SessionMessage>().isSuccess);
        QCOMPARE(PatientStore::history(m_db, boy).size(), 2);
        QVERIFY(PatientStore::history(m_db, man).isEmpty());
    }

    // Another computer changed the opened prescription meanwhile: the save stores nothing and
    // tells what changed; the doctor then opens theirs, saves theirs over, or saves as new.
    void editChangedElsewhere_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("stored"); // the diagnosis of the opened row in the end
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("shown"); // the diagnosis on the form in the end
        QTest::newRow("open theirs") << "open theirs"
                                     << "Theirs: otitis externa" << 1 << "Theirs: otitis externa";
        QTest::newRow("replace theirs") << "replace theirs"
                                        << "Mine: otitis media, both ears" << 1 << "Mine: otitis media, both ears";
        QTest::newRow("save mine as new") << "save mine as new"
                                          << "Theirs: otitis externa" << 2 << "Mine: otitis media, both ears";
    }
    void editChangedElsewhere()
    {
        QFETCH(QString, choice);
        QFETCH(QString, stored);
        QFETCH(int, rows);
        QFETCH(QString, shown);
        const qint64 id = storeOne();
        auto session = open(2, id);
        QVERIFY(session);
        session->draft()->setField(Field::Diagnosis, QStringLiteral("Mine: otitis media, both ears"));

        // The other computer's save of the same prescription.
        const StorageRules &rules = session->traits().storage;
        PrescriptionData theirs = PrescriptionStore::load(m_db, rules, id);
        PrescriptionFields fields = theirs.prescription->fields;
        fields.diagnosis = QStringLiteral("Theirs: otitis externa");
        QVERIFY(!PrescriptionStore::saveEdit(m_db, rules, id, theirs.prescription->version, fields,
                                             theirs.prescription->lines)
                     .conflict);

        QSignalSpy conflicts(session.get(), &PrescriptionSession::conflictFound);
        QSignalSpy messages(session.get(), &PrescriptionSession::messageRequested);
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!conflicts.isEmpty(), 10000);
        QVERIFY(!session->isSaving());
        QVERIFY(messages.isEmpty()); // no success said
        const auto found = conflicts.at(0).at(0).value<ui::SessionConflict>();
        QVERIFY(!found.deleted);
        QVERIFY(found.changedAt.isValid());
        QCOMPARE(found.fields.size(), 1);
        QCOMPARE(found.fields.at(0).label, ui::sheetcheck::caption(QStringLiteral("diagnosis")));
        QCOMPARE(found.fields.at(0).theirs, QStringLiteral("Theirs: otitis externa"));
        QCOMPARE(found.fields.at(0).mine, QStringLiteral("Mine: otitis media, both ears"));
        QCOMPARE(test::storedText(m_db, QStringLiteral("SELECT diagnosis FROM prescriptions")),
                 QStringLiteral("Theirs: otitis externa"));

        if (choice == QLatin1String("open theirs")) {
            session->openTheirs();
            QTRY_VERIFY(!session->isLoading());
        } else {
            if (choice == QLatin1String("replace theirs"))
                session->replaceTheirs();
            else
                session->saveMineAsNew();
            QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
            QVERIFY(messages.at(0).at(0).value<SessionMessage>().isSuccess);
        }
        QCOMPARE(count(m_db, "SELECT COUNT(*) FROM prescriptions"), rows);
        QCOMPARE(test::storedText(m_db, QStringLiteral("SELECT diagnosis FROM prescriptions WHERE id = %1").arg(id)),
                 stored);
        QCOMPARE(session->draft()->fields().diagnosis, shown);
        // A save as new keeps the lines with the new prescription.
        if (rows == 2)
            QCOMPARE(count(m_db, "SELECT COUNT(*) FROM prescription_items"), 2);
    }

    // A clinic whose data did not load is not written to: the save says why and offers to
    // load again, and after a load that works the save goes through.
    void noSaveWithoutLoadedData()
    {
        const QString damaged = m_env.path(QStringLiteral("damaged.db"));
        test::writeFile(damaged, QByteArray("SQLite format 3").append(4096, '\x7f'));
        m_db = damaged;
        auto session = open(2);
        QVERIFY(session);
        QVERIFY(session->loadError());
        session->draft()->setField(Field::PatientName, QStringLiteral("Zarmina"));

        QSignalSpy messages(session.get(), &PrescriptionSession::messageRequested);
        session->savePrescriptionDataAndExport();
        QCOMPARE(messages.size(), 1);
        const auto message = messages.at(0).at(0).value<SessionMessage>();
        QVERIFY(!message.isSuccess);
        QVERIFY(message.text.startsWith(i18n::tr("save_needs_clinic_data")));
        QVERIFY(message.text.contains(session->loadError()->message()));
        QCOMPARE(message.actions.size(), 1);
        QCOMPARE(message.actions.at(0).objectName, QStringLiteral("loadAgainButton"));
        QVERIFY(!session->isSaving());

        // The file is mended; loading again clears the failure and the save stores.
        QFile::remove(damaged);
        test::createCatalogueClinic(damaged);
        session->loadAgain();
        QTRY_VERIFY(!session->isLoading());
        QVERIFY(!session->loadError());
        QCOMPARE(session->draft()->fields().patientName, QStringLiteral("Zarmina"));
        messages.clear();
        session->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY(messages.at(0).at(0).value<SessionMessage>().isSuccess);
        QCOMPARE(count(damaged, "SELECT COUNT(*) FROM prescriptions"), 1);
    }
};

QTEST_MAIN(TestPrescriptionSession)
#include "test_prescription_session.moc"
