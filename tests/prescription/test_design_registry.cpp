#include "core/preferences.h"
#include "data/database_helper.h"
#include "prescription/design_registry.h"
#include "prescription/prescription_design_screen.h"
#include "prescription/prescription_workflow.h"
#include "support/ui_test_support.h"

#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::DesignRegistry;

class TestDesignRegistry : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

private slots:
    void initTestCase() { test::initUiTests(); }

    // The stored choice and the design shown: absent or out of range gives Design Two; a design
    // in the table is itself; one that is not built yet gives Design Two as well.
    void choice_data()
    {
        QTest::addColumn<std::optional<int>>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("absent") << std::optional<int>() << 2;
        QTest::newRow("0") << std::optional<int>(0) << 2;
        QTest::newRow("-1") << std::optional<int>(-1) << 2;
        QTest::newRow("7") << std::optional<int>(7) << 2;
        QTest::newRow("2") << std::optional<int>(2) << 2;
        for (int design : {1, 3, 4, 5, 6})
            QTest::newRow(qPrintable(QString::number(design)))
                << std::optional<int>(design) << (DesignRegistry::find(design) ? design : 2);
    }
    void choice()
    {
        QFETCH(std::optional<int>, stored);
        QFETCH(int, shown);
        QCOMPARE(DesignRegistry::chosenDesign(stored), shown);
    }

    // Every design in the table makes its own page, with its own traits, new or opened.
    void everyDesignMakesItsPage()
    {
        const QString db = m_env.path(QStringLiteral("clinic.db"));
        DatabaseHelper::openClinicDatabase(db).close();
        QVERIFY(DesignRegistry::designs().contains(2));
        for (int design : DesignRegistry::designs()) {
            const DesignRegistry::Entry *entry = DesignRegistry::find(design);
            QVERIFY(entry);
            QCOMPARE(entry->traits->design, design);
            std::unique_ptr<ui::PrescriptionDesignScreen> fresh(DesignRegistry::create(design, db, std::nullopt));
            QCOMPARE(fresh->design(), design);
            QVERIFY(!fresh->workflow()->isEditing());
            std::unique_ptr<ui::PrescriptionDesignScreen> opened(DesignRegistry::create(design, db, 7));
            QCOMPARE(opened->workflow()->prescriptionId(), std::optional<qint64>(7));
        }
    }

    // The chosen design is read from the preferences when the page is made.
    void createChosenFollowsThePreference()
    {
        const QString db = m_env.path(QStringLiteral("chosen.db"));
        DatabaseHelper::openClinicDatabase(db).close();
        for (int stored : {0, 2, 3, 9}) {
            prefs::setSelectedDesign(stored);
            std::unique_ptr<ui::PrescriptionDesignScreen> page(DesignRegistry::createChosen(db, std::nullopt));
            QCOMPARE(page->design(), DesignRegistry::chosenDesign(stored));
        }
    }
};

QTEST_MAIN(TestDesignRegistry)
#include "test_design_registry.moc"
