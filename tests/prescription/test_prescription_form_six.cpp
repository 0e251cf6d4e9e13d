#include "core/medicine_line.h"
#include "data/database_helper.h"
#include "prescription/medicine/add_medicine_dialog.h"
#include "prescription/medicine/catalogue_drop_down_choice.h"
#include "prescription/designs/design_registry.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "prescription/designs/screen/sheet_form_screen.h"
#include "prescription/kit/sheet_kit.h"
#include "support/form_test.h"
#include "support/ui_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace kavoru;
using Screen = ui::SheetFormScreen;

using test::medicine;

class TestPrescriptionFormSix : public test::FormTest
{
    Q_OBJECT
private slots:
    // The dialog from the add control offers the catalogue only: the chosen medicine becomes
    // the line, nothing reaches the catalogue.
    void addFromTheDropDown()
    {
        Screen screen(ui::DesignRegistry::entry(6), m_db);
        QVERIFY(test::waitLoaded(screen));
        screen.findChild<QAbstractButton *>(QStringLiteral("addMedicineControl"))->click();
        auto *dialog = test::findTopLevel<ui::AddMedicineDialog>(QStringLiteral("addMedicineDialog"));
        QVERIFY(dialog);
        auto *choice = qobject_cast<ui::CatalogueDropDownChoice *>(dialog->choice());
        QVERIFY(choice);
        QCOMPARE(choice->medicineBox()->placeholderText(), QStringLiteral("دوا انتخاب کړئ..."));
        choice->medicineBox()->setCurrentIndex(0);
        dialog->mgBox()->setText("500mg");
        dialog->instructionBox()->setCurrentIndex(0);
        dialog->addButton()->click();
        const QList<MedicineLine> &lines = screen.draft()->lines();
        QTRY_COMPARE(lines.size(), 1);
        QCOMPARE(lines[0].name, QStringLiteral("Amoxicillin"));
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].dose, QStringLiteral("1-0-0-1"));
        QCOMPARE(lines[0].instruction, QStringLiteral("له اوبو سره"));
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM medicines"), 2);
    }

    // Every line takes two text lines, the strength on the second; without a strength the
    // second stays empty but keeps its room. The usage instruction is not printed.
    void strengthOnItsOwnLine()
    {
        Screen screen(ui::DesignRegistry::entry(6), m_db);
        QVERIFY(test::waitLoaded(screen));
        MedicineLine withMg = medicine("Amoxicillin", "1-0-0-1");
        withMg.instruction = QStringLiteral("له اوبو سره");
        MedicineLine withoutMg = withMg;
        withoutMg.mg.clear();
        screen.draft()->addLine(withMg);
        screen.draft()->addLine(withoutMg);
        const QList<QWidget *> lines = screen.sheet()->rxArea()->lines();
        QCOMPARE(lines.size(), 2);
        auto *first = lines[0]->findChild<QLabel *>("lineNames");
        QVERIFY(first->text().contains(QStringLiteral("<br/>")));
        QVERIFY(first->text().contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;250mg")));
        const int oneTextLine = QFontMetrics(first->font()).lineSpacing();
        QVERIFY(first->height() >= 2 * oneTextLine - 4);
        QCOMPARE(lines[1]->height(), lines[0]->height());

        // The timing stands under the dose; the usage instruction the doctor wrote is printed
        // under the names.
        QWidget *printed = lines[0];
        QVERIFY(printed->findChild<QLabel *>("lineTiming")->text().contains(QStringLiteral("پیش از غذا")));
        auto *usage = printed->findChild<QLabel *>("lineUsage");
        QVERIFY(usage && usage->text().contains(QStringLiteral("له اوبو سره")));
        QVERIFY(usage->mapTo(printed, QPoint(0, 0)).y() >= first->mapTo(printed, QPoint(0, first->height())).y());
        // A line without one keeps the two text lines of its names only.
        MedicineLine plain = withMg;
        plain.instruction.clear();
        screen.draft()->addLine(plain);
        QVERIFY(!screen.sheet()->rxArea()->lines().at(2)->findChild<QLabel *>("lineUsage"));
    }
};

QTEST_MAIN(TestPrescriptionFormSix)
#include "test_prescription_form_six.moc"
