// Every ordinary prescription prints whole: a corpus of long prescriptions saved through the
// save's own path on every design in every language.
#include "core/medicine_line.h"
#include "core/translations.h"
#include "prescription/designs/design_registry.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/pdf_facts.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "support/ui_test_support.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace kavoru;
using test::medicine;
using ui::DesignRegistry;
using ui::PrescriptionDesignScreen;

class TestPaperCorpus : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }

    std::unique_ptr<PrescriptionDesignScreen> open(int design)
    {
        std::unique_ptr<PrescriptionDesignScreen> screen(DesignRegistry::create(design, m_db, std::nullopt));
        if (!screen || !test::waitLoaded(*screen))
            return {};
        return screen;
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        qputenv("USERPROFILE", QFile::encodeName(home()));
    }
    void cleanupTestCase() { qunsetenv("USERPROFILE"); }
    void init()
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_clinic));
        test::createCatalogueClinic(m_db);
    }
    void cleanup() { test::closeOpenDialogs(); }

    // An ordinary prescription, long in every part, is saved and printed whole on every design
    // in every language: a 60-letter name, the program's own date, every reading, 45 lines of
    // complaint, diagnosis and advice, 30 medicines with long instructions. The save's own
    // check judges the pages it writes, so no refusal means every value printed whole.
    void ordinaryPrescriptionsPrintWhole_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("language");
        for (const ui::DesignEntry *entry : DesignRegistry::entries())
            for (const char *language : {"en", "ps", "fa"})
                QTest::addRow("%s/%s", qPrintable(entry->name), language)
                    << entry->number << QString::fromLatin1(language);
    }
    void ordinaryPrescriptionsPrintWhole()
    {
        QFETCH(int, design);
        QFETCH(QString, language);
        i18n::setLanguage(language, false);
        auto restore = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        const bool local = language != QLatin1String("en");
        auto screen = open(design);
        QVERIFY(screen);
        ui::PrescriptionDraft *draft = screen->draft();
        const auto note = [local](const QString &latin, const QString &pashto) {
            QStringList lines;
            for (int i = 1; i <= 45; ++i)
                lines << (local ? pashto : latin).arg(i);
            return lines.join(QLatin1Char('\n'));
        };
        draft->setField(Field::PatientName,
                        local ? QStringLiteral("محمد عبدالرحمن احمدزی خان د حاجي غلام نبي زوی له کندهار ښاره")
                              : QStringLiteral("Mohammad Abdul Rahman Ahmadzai Khan son of Haji Ghulam Nabi"));
        draft->setField(Field::Age, local ? QStringLiteral("۳۴ کاله، نارینه") : QStringLiteral("34 years, male"));
        draft->setField(Field::Weight, QStringLiteral("72.5"));
        draft->setField(Field::Bp, QStringLiteral("120/80"));
        draft->setField(Field::Temperature, QStringLiteral("37.2"));
        draft->setField(Field::Br, QStringLiteral("88"));
        draft->setField(Field::Rr, QStringLiteral("18"));
        draft->setField(Field::Spo2, QStringLiteral("97"));
        draft->setField(Field::Complaint, note(QStringLiteral("complaint %1: cough and fever since the morning"),
                                               QStringLiteral("شکایت %1: له سهاره ټوخی او تبه")));
        draft->setField(Field::Diagnosis, note(QStringLiteral("diagnosis %1: acute bronchitis, review"),
                                               QStringLiteral("تشخیص %1: حاد برونشیت، بیا کتنه")));
        draft->setField(Field::Parhez, note(QStringLiteral("advice %1: drink plenty of water and rest"),
                                            QStringLiteral("لارښوونه %1: ډېرې اوبه وڅښئ او آرام وکړئ")));
        for (int i = 1; i <= 30; ++i) {
            MedicineLine line = medicine(QStringLiteral("Medicine%1 Amoxicillin clavulanate").arg(i),
                                         QStringLiteral("1-0-1"), QStringLiteral("Antibiotics"));
            line.instruction =
                (local
                     ? QStringLiteral("له ډوډۍ وروسته د یو ګیلاس اوبو سره وخورئ، که زړه بدی وشي ډاکټر ته ووایاست %1 ")
                     : QStringLiteral("Take after food with a full glass of water; tell the doctor about any rash %1 "))
                    .arg(i)
                    .repeated(3)
                    .left(200);
            draft->addLine(line);
        }
        QSignalSpy succeeded(screen->session(), &ui::PrescriptionSession::saveSucceeded);
        QSignalSpy refused(screen->session(), &ui::PrescriptionSession::saveRefused);
        screen->session()->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + refused.count() == 1, 30000);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toStringList().join(", ")));
        const test::PdfFacts pdf = test::readPdfFacts(succeeded.first().first().toString());
        QVERIFY(pdf.valid);
        QVERIFY(pdf.pageCount > 1);
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM prescription_items"), 30);
        test::closeOpenDialogs();
    }
};

QTEST_MAIN(TestPaperCorpus)
#include "test_paper_corpus.moc"
