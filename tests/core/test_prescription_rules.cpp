/*
 * Checks the rules that shape a printed prescription: how a dose text splits into four counts, how
 * today's date is written, how a patient name becomes a PDF file name and which folder receives
 * it. The dose and date tests take their inputs from the rules of a numbered design, so one
 * function is tried with the settings of several designs. Each table-driven test has a _data slot
 * that fills rows, which Qt Test feeds one by one to the slot of the same name. The date and
 * folder tests first set up a test environment, then change the clock, a preference or an
 * environment variable before calling the code.
 */
#include "core/medicine_line.h"
#include "core/preferences.h"
#include "core/prescription_design.h"
#include "core/prescription_file_name.h"
#include "core/seams.h"
#include "support/test_support.h"

#include <QDir>
#include <QtTest>

using namespace kavoru;

class TestPrescriptionRules : public QObject
{
    Q_OBJECT
private slots:
    void splitDose_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("dose");
        QTest::addColumn<QStringList>("expected");
        const QStringList zeros{"0", "0", "0", "0"};
        // Design three alone falls back to this list. The other designs tested with a malformed
        // dose fall back to four zeros.
        const QStringList usual{"1", "0", "0", "1"};
        QTest::newRow("two: four parts") << 2 << "2-1-0-1" << QStringList{"2", "1", "0", "1"};
        QTest::newRow("two: too few parts") << 2 << "1-1" << zeros;
        QTest::newRow("two: empty") << 2 << "" << zeros;
        // An empty part between two dashes counts as a part, so "1--0-1" still has four and no
        // default is used. Dropping empty parts would leave three and give zeros.
        QTest::newRow("two: empty count kept") << 2 << "1--0-1" << QStringList{"1", "", "0", "1"};
        // Four parts are a minimum, not an exact count: the first four are taken and "5" is
        // dropped.
        QTest::newRow("two: fifth part ignored") << 2 << "1-2-3-4-5" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("three: too few parts") << 3 << "1-1" << usual;
        QTest::newRow("three: free text") << 3 << "twice daily" << usual;
        QTest::newRow("three: four parts") << 3 << "0-0-1-0" << QStringList{"0", "0", "1", "0"};
        QTest::newRow("four: too few parts") << 4 << "1-1" << zeros;
        QTest::newRow("six: too few parts") << 6 << "1-1" << zeros;
        QTest::newRow("six: four parts") << 6 << "0-1-0-1" << QStringList{"0", "1", "0", "1"};
        QTest::newRow("five: too few parts") << 5 << "1-1" << zeros;
    }
    void splitDose()
    {
        QFETCH(int, design);
        QFETCH(QString, dose);
        QFETCH(QStringList, expected);
        // The namespace is spelled out because the slot of the same name hides the free function
        // inside this class.
        QCOMPARE(kavoru::splitDose(dose, test::designRules(design).storage.doseDefaults), expected);
    }

    void todayDate_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QVariant>("isShamsi"); // invalid: not stored
        QTest::addColumn<QString>("expected");
        // 24 March 2024 is 5 Hamal 1403.
        QTest::newRow("two, shamsi") << 2 << QVariant(true) << "1403/1/5 (2024-3-24)";
        QTest::newRow("two, gregorian") << 2 << QVariant(false) << "2024-3-24 (1403/1/5)";
        // With no stored choice the result equals that of the row with true: Shamsi first,
        // Gregorian in brackets.
        QTest::newRow("two, preference absent") << 2 << QVariant() << "1403/1/5 (2024-3-24)";
        QTest::newRow("three, gregorian") << 3 << QVariant(false) << "2024-3-24 (1403/1/5)";
        // Designs one, four, five and six write the Shamsi date alone. One and four join its parts
        // with dashes, five and six with slashes.
        QTest::newRow("one ignores the preference") << 1 << QVariant(false) << "1403-1-5";
        QTest::newRow("four ignores the preference") << 4 << QVariant(false) << "1403-1-5";
        QTest::newRow("six ignores the preference") << 6 << QVariant(false) << "1403/1/5";
        QTest::newRow("six, preference absent") << 6 << QVariant() << "1403/1/5";
        QTest::newRow("five ignores the preference") << 5 << QVariant(false) << "1403/1/5";
    }
    void todayDate()
    {
        QFETCH(int, design);
        QFETCH(QVariant, isShamsi);
        QFETCH(QString, expected);
        test::TestEnvironment env;
        // Late in the evening: the local date counts, not UTC's.
        seams::setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(23, 30)); });
        // An invalid variant writes nothing, so the "absent" rows reach the code's own default and
        // not a stored false.
        if (isShamsi.isValid())
            prefs::setIsShamsi(isShamsi.toBool());
        QCOMPARE(todayVisitDate(test::designRules(design).dateStyle), expected);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Ahmad Wali"
                               << "Ahmad Wali_1711300000123.pdf";
        QTest::newRow("empty") << ""
                               << "New_Patient_1711300000123.pdf";
        QTest::newRow("slash colon question") << "a/b:c?d"
                                              << "a_b_c_d_1711300000123.pdf";
        // Nine forbidden characters become nine underscores, one for each, and the separator
        // before the number makes ten.
        QTest::newRow("all nine") << "\\/:*?\"<>|"
                                  << "__________1711300000123.pdf";
        // Blanks are neither trimmed nor taken for an empty name: the three spaces stay in front
        // of the underscore.
        QTest::newRow("blanks only") << "   "
                                     << "   _1711300000123.pdf";
        QTest::newRow("pashto kept") << "احمد ولي"
                                     << "احمد ولي_1711300000123.pdf";
        QTest::newRow("other punctuation kept") << "..#%&"
                                                << "..#%&_1711300000123.pdf";
        // Invisible format characters are left out: an override would turn the shown name
        // around ("fdp.exe_..."), marks and joiners hide in it.
        QTest::newRow("right-to-left override") << QStringLiteral("Ali\u202Eexe.pdf") << "Aliexe.pdf_1711300000123.pdf";
        QTest::newRow("marks, embeddings, isolates")
            << QStringLiteral("\u200EA\u200F\u202AB\u202BC\u202CD\u202DE\u2066F\u2067G\u2068H\u2069")
            << "ABCDEFGH_1711300000123.pdf";
        QTest::newRow("zero-width, byte-order and Arabic letter marks")
            << QStringLiteral("\uFEFF\u0627\u200B\u062D\u200C\u0645\u200D\u062F\u061C\u2060")
            << QStringLiteral("\u0627\u062D\u0645\u062F_1711300000123.pdf");
        // Emptiness is judged after the format characters are gone. Testing the raw text, which
        // has three characters, would give a file name with no visible patient part.
        QTest::newRow("nothing but format characters")
            << QStringLiteral("\u202E\u200F\u2066") << "New_Patient_1711300000123.pdf";
        // Unlike the format characters, these are replaced and not removed, so the words on both
        // sides stay apart. Six of them give six underscores.
        QTest::newRow("control characters and line separators")
            << QStringLiteral("a\tb\nc\rd\u0001e\u2028f\u2029g") << "a_b_c_d_e_f_g_1711300000123.pdf";
        // This letter takes two UTF-16 units. A filter that judged single units could drop or
        // replace half of it.
        QTest::newRow("letter outside the first plane kept")
            << QStringLiteral("\U0001D400x") << QStringLiteral("\U0001D400x_1711300000123.pdf");
    }
    void fileName()
    {
        QFETCH(QString, patient);
        QFETCH(QString, expected);
        QCOMPARE(prescriptionFileName(patient, 1711300000123), expected);
    }

    void outputFolder()
    {
        test::TestEnvironment env;
        const QByteArray saved = qgetenv("USERPROFILE");
        // An unset variable and an empty one both read back as empty bytes, so whether it was set
        // must be kept separately for the restore.
        const bool wasSet = qEnvironmentVariableIsSet("USERPROFILE");
        // A failing QCOMPARE returns from the slot at once. The guard still runs then, so later
        // tests see the variable as it was.
        auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv("USERPROFILE", saved);
            else
                qunsetenv("USERPROFILE");
        });
        qputenv("USERPROFILE", QFile::encodeName(env.path("home")));
        // Both sides are cleaned, so a doubled or trailing slash makes no difference to the
        // comparison.
        QCOMPARE(QDir::cleanPath(prescriptionsFolder()),
                 QDir::cleanPath(env.path("home/Desktop/Velmora_Prescriptions")));
        qunsetenv("USERPROFILE");
        QCOMPARE(QDir::cleanPath(prescriptionsFolder()),
                 QDir::cleanPath(env.documentsDir() + "/Velmora_Prescriptions"));
        // An empty profile path counts as none. Used as it is, it would give a folder directly
        // below the root.
        qputenv("USERPROFILE", "");
        QCOMPARE(QDir::cleanPath(prescriptionsFolder()),
                 QDir::cleanPath(env.documentsDir() + "/Velmora_Prescriptions"));
    }
};

// Generates a main() with a QCoreApplication, so the tests need no display. The include after it
// brings in the moc code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestPrescriptionRules)
#include "test_prescription_rules.moc"
