#include "core/preferences.h"
#include "data/database_helper.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/designs/prescription_sheet_three.h"
#include "prescription/session/prescription_session.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/kit/sheet_kit.h"
#include "support/ui_test_support.h"

#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::DesignRegistry;

class TestDesignRegistry : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;

    QString clinic(const QString &name)
    {
        const QString db = m_env.path(name);
        DatabaseHelper::openClinicDatabase(db).close();
        return db;
    }

private slots:
    void initTestCase() { test::initUiTests(); }

    // The designs the program offers, in order, each with its name.
    void table()
    {
        // The table's numbers, ascending and each once; every entry named and with a page.
        QList<int> numbers;
        QStringList names;
        for (const ui::DesignEntry *entry : DesignRegistry::entries()) {
            QVERIFY2(numbers.isEmpty() || entry->number > numbers.last(), qPrintable(entry->name));
            QVERIFY2(!entry->name.isEmpty() && !names.contains(entry->name), qPrintable(entry->name));
            QVERIFY2(bool(entry->sheet) != bool(entry->screen), qPrintable(entry->name));
            numbers << entry->number;
            names << entry->name;
        }
        QCOMPARE(DesignRegistry::designs(), numbers);
        // The program's own six come first; a number past the table has no design.
        QCOMPARE(names.mid(0, 6),
                 (QStringList{"Design One", "Design Two", "Design Three", "Design Four", "Design Five", "Design Six"}));
        QCOMPARE(numbers.mid(0, 6), (QList<int>{1, 2, 3, 4, 5, 6}));
        QVERIFY(!DesignRegistry::find(numbers.last() + 1));
    }

    // The stored choice and the design shown: absent or a number without a design gives
    // Design Two; a design in the table is itself.
    void choice_data()
    {
        QTest::addColumn<std::optional<int>>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("absent") << std::optional<int>() << 2;
        QTest::newRow("0") << std::optional<int>(0) << 2;
        QTest::newRow("-1") << std::optional<int>(-1) << 2;
        QTest::newRow("past the table") << std::optional<int>(DesignRegistry::designs().last() + 1) << 2;
        for (int design : DesignRegistry::designs())
            QTest::newRow(qPrintable(QString::number(design))) << std::optional<int>(design) << design;
    }
    void choice()
    {
        QFETCH(std::optional<int>, stored);
        QFETCH(int, shown);
        QCOMPARE(DesignRegistry::chosenDesign(stored), shown);
        QCOMPARE(DesignRegistry::entry(stored.value_or(0)).number, shown);
    }

    // Every design makes its own page, new or opened: the screen of its own (the free layout,
    // Design Five) or the shared form screen with the design's sheet.
    void everyDesignMakesItsPage_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("one") << 1 << "kavoru::ui::PrescriptionFormScreen"
                             << "kavoru::ui::PrescriptionSheetOne";
        QTest::newRow("two") << 2 << "kavoru::ui::SheetFormScreen"
                             << "kavoru::ui::PrescriptionSheetTwo";
        QTest::newRow("three") << 3 << "kavoru::ui::SheetFormScreen"
                               << "kavoru::ui::PrescriptionSheetThree";
        QTest::newRow("four") << 4 << "kavoru::ui::SheetFormScreen"
                              << "kavoru::ui::PrescriptionSheetFour";
        QTest::newRow("five") << 5 << "kavoru::ui::PrescriptionFormScreenFive"
                              << "kavoru::ui::PrescriptionSheetFive";
        QTest::newRow("six") << 6 << "kavoru::ui::SheetFormScreen"
                             << "kavoru::ui::PrescriptionSheetSix";
    }
    void everyDesignMakesItsPage()
    {
        QFETCH(int, design);
        QFETCH(QString, screen);
        QFETCH(QString, sheet);
        const QString db = clinic(QStringLiteral("clinic%1.db").arg(design));
        std::unique_ptr<ui::PrescriptionDesignScreen> fresh(DesignRegistry::create(design, db, std::nullopt));
        QCOMPARE(fresh->design(), design);
        QCOMPARE(QString::fromLatin1(fresh->metaObject()->className()), screen);
        QCOMPARE(QString::fromLatin1(fresh->sheetHost()->sheet(0)->metaObject()->className()), sheet);
        QVERIFY(!fresh->session()->isEditing());
        // The page runs with its own design's traits.
        QCOMPARE(&fresh->session()->traits(), &DesignRegistry::find(design)->traits);
        std::unique_ptr<ui::PrescriptionDesignScreen> opened(DesignRegistry::create(design, db, 7));
        QCOMPARE(opened->design(), design);
        QCOMPARE(opened->session()->prescriptionId(), std::optional<qint64>(7));
    }

    // The chosen design is read from the preferences when the page is made.
    void createChosenFollowsThePreference_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("9") << 9 << 2;
    }
    void createChosenFollowsThePreference()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        prefs::setSelectedDesign(stored);
        std::unique_ptr<ui::PrescriptionDesignScreen> page(
            DesignRegistry::createChosen(clinic(QStringLiteral("chosen%1.db").arg(stored)), std::nullopt));
        QCOMPARE(page->design(), shown);
    }

    // A design put into the table is offered, chosen and made like the others while it is
    // there: its page is the shared form screen with the sheets of its entry, captured in its
    // region, run with its traits; afterwards its number gives Design Two again.
    void aNewEntryIsADesign()
    {
        const QString db = clinic(QStringLiteral("seven.db"));
        const QList<int> before = DesignRegistry::designs();
        const int number = before.last() + 1;
        {
            ui::DesignEntry seven;
            seven.number = number;
            seven.name = QStringLiteral("Design Seven");
            seven.traits = DesignRegistry::entry(3).traits;
            seven.traits.newTitle = QStringLiteral("Seventh");
            seven.sheet = [](ui::PrescriptionDraft *draft, int page) -> ui::PrescriptionSheet * {
                return new ui::PrescriptionSheetThree(draft, page);
            };
            seven.capture = {6, 12};
            DesignRegistry::ScopedTestEntry added(std::move(seven));
            QCOMPARE(DesignRegistry::designs(), before + QList<int>{number});
            QCOMPARE(DesignRegistry::chosenDesign(number), number);
            prefs::setSelectedDesign(number);
            std::unique_ptr<ui::PrescriptionDesignScreen> page(DesignRegistry::createChosen(db, std::nullopt));
            QCOMPARE(page->design(), number);
            QCOMPARE(QString::fromLatin1(page->metaObject()->className()),
                     QStringLiteral("kavoru::ui::SheetFormScreen"));
            QVERIFY(qobject_cast<ui::PrescriptionSheetThree *>(page->sheetHost()->sheet(0)));
            QCOMPARE(page->sheetHost()->capturedRegion(0)->size(), QSize(794, 6 + 1123 + 12));
            QCOMPARE(page->session()->traits().newTitle, QStringLiteral("Seventh"));
        }
        QCOMPARE(DesignRegistry::designs(), before);
        QCOMPARE(DesignRegistry::chosenDesign(number), 2);
        prefs::setSelectedDesign(2);
    }
};

QTEST_MAIN(TestDesignRegistry)
#include "test_design_registry.moc"
