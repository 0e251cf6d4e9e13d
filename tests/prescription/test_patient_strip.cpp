// The patient strip beside the sheet, driven as the doctor does: typing the name on the sheet,
// choosing a namesake, giving a new patient's facts, taking over the last weight.
#include "core/translations.h"
#include "data/database_helper.h"
#include "data/patient_store.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/patient_strip.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/session/prescription_session.h"
#include "support/server_test_support.h"
#include "support/ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace kavoru;

// Runs a real SheetFormScreen over a clinic database made anew before every test function, holding
// two patients of one name. The tests type into the sheet's name box, then read the result back
// from the strip's widgets and from the screen's draft, so both ends of the path are checked. Each
// screen loads through the event loop, so a test first waits until the session has stopped loading
// and only then touches a control.
class TestPatientStrip : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    // Raised before each use, so the files are clinic1.db, clinic2.db and so on; a shared file
    // would gather more namesakes with every init() and break the expected count of two.
    int m_clinic = 0;
    qint64 m_boy = 0;
    qint64 m_man = 0;

    // The sheet's own name box.
    static QLineEdit *nameBox(QWidget *screen)
    {
        for (QLineEdit *box : screen->findChildren<QLineEdit *>())
            if (box->objectName().endsWith(QLatin1String("patient_name")) && box->isVisible())
                return box;
        return nullptr;
    }

private slots:
    void initTestCase() { test::initUiTests(); }

    void init()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
        DatabaseHelper::openClinicDatabase(m_db);
        // Birth years are counted back from today, so the ages stay 7 and 64 in whatever year the
        // test runs.
        const int year = QDate::currentDate().year();
        Patient nabi;
        nabi.name = QStringLiteral("Mohammad Nabi");
        nabi.fatherName = QStringLiteral("Gul Agha");
        nabi.birthYear = year - 7;
        nabi.allergies = QStringLiteral("penicillin");
        m_boy = PatientStore::create(m_db, nabi);
        // The same object is reused and keeps its name, which makes the two namesakes. The
        // allergies must be cleared below, or the man would be stored with the boy's penicillin.
        nabi.fatherName = QStringLiteral("Abdul Wahid");
        nabi.birthYear = year - 64;
        nabi.allergies.clear();
        m_man = PatientStore::create(m_db, nabi);
        // The one visit is tied to the boy by patient_id, since the name alone fits both. It
        // supplies the last weight, 22, and makes him the one seen last.
        test::runSql(m_db, QStringLiteral("INSERT INTO prescriptions (patient_name, weight, visit_date, patient_id) "
                                          "VALUES ('Mohammad Nabi', '22', '2026-01-10', %1)")
                               .arg(m_boy));
    }

    // Typing the name lists both namesakes, told apart by father's name and age; choosing the
    // boy fills his age, shows his allergy and file, and offers his last weight.
    void namesakesAreToldApart()
    {
        ui::SheetFormScreen screen(ui::DesignRegistry::entry(2), m_db);
        screen.resize(1300, 900);
        screen.show();
        QTRY_VERIFY(!screen.session()->isLoading());
        ui::PatientStrip *strip = screen.patientStrip();
        QVERIFY(strip->isVisible());
        QVERIFY2(test::controlsWithoutAccessibleName(strip).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(strip).join(", ")));
        QLineEdit *name = nameBox(&screen);
        QVERIFY(name);
        // Key events go through the box as real typing does; the lower-case "moh" must still find
        // "Mohammad".
        QTest::keyClicks(name, QStringLiteral("moh"));
        QVERIFY(!strip->suggestionList()->isVisible()); // no list before there is something in it
        QTRY_COMPARE(strip->suggestionList()->count(), 2);
        // Checked without waiting: once the rows are in the list, the search must already count as
        // finished.
        QVERIFY(!strip->isSearching());
        QVERIFY(strip->suggestionList()->isVisible());
        const QString first = strip->suggestionList()->item(0)->text();
        const QString second = strip->suggestionList()->item(1)->text();
        // The boy was seen last: first.
        QVERIFY2(first.contains(QStringLiteral("Gul Agha")) && first.contains(i18n::tr("patient_age_years").arg(7)),
                 qPrintable(first));
        QVERIFY2(second.contains(QStringLiteral("Abdul Wahid"))
                     && second.contains(i18n::tr("patient_age_years").arg(64)),
                 qPrintable(second));

        strip->suggestionList()->setCurrentRow(0);
        // Making a row current does not activate it, so the signal a key press or click would
        // cause is emitted by hand. The checks below do not wait, so the choice must be complete
        // when the emit returns.
        emit strip->suggestionList()->itemActivated(strip->suggestionList()->item(0));
        ui::PrescriptionDraft *draft = screen.draft();
        QCOMPARE(draft->patient().id, m_boy);
        QCOMPARE(name->text(), QStringLiteral("Mohammad Nabi"));
        QCOMPARE(draft->fields().age, QStringLiteral("7"));
        QCOMPARE(strip->suggestionList()->count(), 0);
        QVERIFY(!strip->suggestionList()->isVisible());
        QVERIFY(strip->allergiesLabel()->isVisible());
        QVERIFY(strip->allergiesLabel()->text().contains(QStringLiteral("penicillin")));
        QVERIFY(strip->statusLabel()->text().contains(QString::number(m_boy)));
        QCOMPARE(strip->fatherBox()->text(), QStringLiteral("Gul Agha"));
        QVERIFY(strip->useWeightButton()->isVisible());
        strip->useWeightButton()->click();
        // The weight comes from the visit row written in init() and is taken over by the click.
        QCOMPARE(draft->fields().weight, QStringLiteral("22"));

        // Another name typed over: a new patient, whose facts the strip takes.
        name->selectAll();
        // With the old text selected, the first key replaces it; otherwise "Karim" would be added
        // to "Mohammad Nabi". The typing alone must undo the choice of the boy.
        QTest::keyClicks(name, QStringLiteral("Karim"));
        QVERIFY(!draft->hasChosenPatient());
        // The boy's allergy must not stay on view for Karim; an editable box is shown for the new
        // patient's own.
        QVERIFY(!strip->allergiesLabel()->isVisible());
        QVERIFY(strip->allergiesBox()->isVisible());
        QCOMPARE(strip->statusLabel()->text(), i18n::tr("patient_new"));
        QTest::keyClicks(strip->fatherBox(), QStringLiteral("Rahim"));
        QTest::keyClicks(strip->birthYearBox(), QStringLiteral("1990"));
        strip->sexBox()->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice, so the
        // test emits it. Index 2 reaches the draft as "f".
        emit strip->sexBox()->activated(2);
        QTest::keyClicks(strip->allergiesBox(), QStringLiteral("sulfa"));
        const Patient facts = draft->patient();
        QCOMPARE(facts.fatherName, QStringLiteral("Rahim"));
        QCOMPARE(facts.birthYear, std::optional<int>(1990));
        QCOMPARE(facts.sex, QStringLiteral("f"));
        QCOMPARE(facts.allergies, QStringLiteral("sulfa"));
    }

    // Screenshots for looking at the strip while working on it (not checked).
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("KAVORU_SHOTS"))
            QSKIP("set KAVORU_SHOTS to a folder to write screenshots");
        for (const char *lang : {"en", "ps"}) {
            const QString code = QString::fromLatin1(lang);
            i18n::setLanguage(code, false);
            // The direction belongs to the whole application and is set before the screen is
            // built, so Pashto is laid out from right to left.
            QApplication::setLayoutDirection(i18n::isRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
            ui::SheetFormScreen screen(ui::DesignRegistry::entry(2), m_db);
            screen.resize(1300, 900);
            screen.show();
            QTRY_VERIFY(!screen.session()->isLoading());
            QTest::keyClicks(nameBox(&screen), QStringLiteral("Moh"));
            QTRY_COMPARE(screen.patientStrip()->suggestionList()->count(), 2);
            QVERIFY(test::saveScreenshot(
                &screen, QStringLiteral("%1/strip_typed_%2.png").arg(qEnvironmentVariable("KAVORU_SHOTS"), code)));
            screen.patientStrip()->choose(0);
            QVERIFY(test::saveScreenshot(
                &screen, QStringLiteral("%1/strip_chosen_%2.png").arg(qEnvironmentVariable("KAVORU_SHOTS"), code)));
        }
        // Language and direction outlive this test, and the next one expects the strip to the left
        // of the sheet, so both are put back.
        i18n::setLanguage(QStringLiteral("en"), false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // A narrow window puts the strip above the sheet, the page's width, so the sheet keeps
    // the width it had without it; a wide one puts it beside.
    void narrowWindowPutsItAbove()
    {
        ui::SheetFormScreen screen(ui::DesignRegistry::entry(2), m_db);
        screen.resize(700, 900);
        screen.show();
        QTRY_VERIFY(!screen.session()->isLoading());
        auto *stripScroll = screen.findChild<QScrollArea *>(QStringLiteral("patientStripScroll"));
        auto *sheetScroll = screen.findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        // QRect's bottom() is top + height - 1, so the strict comparison also holds when the two
        // touch: a strip at 0 with height 200 ends at 199, and a sheet at 200 passes.
        QTRY_VERIFY(stripScroll->geometry().bottom() < sheetScroll->geometry().top());
        QCOMPARE(stripScroll->width(), sheetScroll->width());
        // The same screen is widened, so the strip has to move while the window is open, not only
        // when it is built.
        screen.resize(1300, 900);
        QTRY_VERIFY(stripScroll->geometry().right() < sheetScroll->geometry().left());
        QCOMPARE(stripScroll->geometry().top(), sheetScroll->geometry().top());
    }
};

QTEST_MAIN(TestPatientStrip)
#include "test_patient_strip.moc"
