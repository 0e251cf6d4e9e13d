#include "core/prescription_file_name.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/seams.h"
#include "data/database_helper.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/one/canvas_item.h"
#include "prescription/designs/one/canvas_toolbox.h"
#include "prescription/pdf_facts.h"
#include "prescription/designs/one/design_one_screen.h"
#include "prescription/designs/one/prescription_sheet_one.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "prescription/paper/sheet_check.h"
#include "prescription/paper/sheet_host.h"
#include "support/form_test.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::CanvasItem;
using ui::PrescriptionFormScreen;

using test::currentMessage;
using test::medicine;
using test::storedText;

namespace {

using Screen = std::unique_ptr<PrescriptionFormScreen>;

// Presses `bar`, moves the pointer with the button held through `path` (each point the way
// from where it was pressed) and, unless told otherwise, lets go at the last point.
void drag(QWidget *bar, const QList<QPoint> &path, bool release = true)
{
    const QPointF local(5, 5);
    const QPointF global = bar->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    for (const QPoint &delta : path) {
        QMouseEvent move(QEvent::MouseMove, local + delta, global + delta, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    if (!release)
        return;
    QMouseEvent up(QEvent::MouseButtonRelease, local + path.last(), global + path.last(), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(bar, &up);
}

QString itemsText(const QList<CanvasItem> &items)
{
    QStringList parts;
    for (const CanvasItem &i : items)
        parts << QStringLiteral("%1 %2 '%3' %4,%5 %6x%7 %8 [%9]")
                     .arg(i.id, i.type, i.label)
                     .arg(i.position.x())
                     .arg(i.position.y())
                     .arg(i.size.width())
                     .arg(i.size.height())
                     .arg(i.maxLines)
                     .arg(i.controller ? fieldName(*i.controller) : QString());
    return parts.join(QLatin1Char('\n'));
}

// The pairs of elements whose places on the sheet (editing bars included) meet, and the
// elements not whole inside the sheet's 5 mm (19 pixel) margin.
QStringList misplaced(const QList<CanvasItem> &items)
{
    const QRectF printable(19, 19, 794 - 2 * 19, 1123 - 2 * 19);
    QStringList found;
    for (int i = 0; i < items.size(); ++i) {
        const QRectF area = ui::canvas::sheetArea(items[i]);
        if (!printable.contains(area))
            found << items[i].id + QStringLiteral(" off the printable area");
        for (int j = i + 1; j < items.size(); ++j)
            if (area.intersects(ui::canvas::sheetArea(items[j])))
                found << items[i].id + QStringLiteral(" meets ") + items[j].id;
    }
    return found;
}

// The first page's picture of a PDF written by the program, in sheet pixels at 3 per pixel.
QImage pageImage(const QString &pdfPath)
{
    const test::PdfFacts facts = test::readPdfFacts(pdfPath);
    for (const test::PdfImage &image : facts.images) {
        if (image.width != 794 * 3 || image.colorSpace != "DeviceRGB")
            continue;
        const QByteArray rgb =
            test::decodedStream(facts.objects.value(image.number), qsizetype(image.width) * image.height * 3);
        if (rgb.size() != qsizetype(image.width) * image.height * 3)
            return {};
        return QImage(reinterpret_cast<const uchar *>(rgb.constData()), image.width, image.height, image.width * 3,
                      QImage::Format_RGB888)
            .copy();
    }
    return {};
}

// Pixels in `sheetRect` (sheet pixels) of a 3x page image that are darker than mid-grey.
int darkPixels(const QImage &page, const QRect &sheetRect)
{
    int count = 0;
    const QRect r(sheetRect.topLeft() * 3, sheetRect.size() * 3);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(page.pixel(x, y)) < 100)
                ++count;
    return count;
}

QRgb sheetPixel(const QImage &page, int x, int y)
{
    return page.pixel(x * 3 + 1, y * 3 + 1);
}

} // namespace

class TestPrescriptionFormOne : public test::FormTest
{
    Q_OBJECT
    Screen open()
    {
        Screen screen(new PrescriptionFormScreen(ui::DesignRegistry::entry(1), m_db));
        screen->resize(1300, 900);
        screen->show();
        if (!QTest::qWaitFor([&] { return !screen->session()->isLoading(); }, 10000))
            return {};
        return screen;
    }

    // Chooses the export kind and waits for the success message; returns the PDF's path.
    // `screenKept` tells whether the screen kept its editing aids while the save ran.
    QString exportAs(PrescriptionFormScreen &screen, bool withBackground, bool *screenKept = nullptr)
    {
        QSignalSpy succeeded(screen.session(), &ui::PrescriptionSession::saveSucceeded);
        screen.saveButton()->click();
        auto *options = test::findTopLevel<QDialog>(QStringLiteral("exportOptionsDialog"));
        if (!options)
            return {};
        options->findChild<QPushButton *>(withBackground ? "exportWithBackground" : "exportWithoutBackground")->click();
        if (screenKept)
            *screenKept = screen.session()->isSaving() && screen.toolbox()->isVisible()
                          && screen.sheet()->rxArea()->addControl()->isVisible();
        if (!QTest::qWaitFor([&] { return succeeded.count() == 1 && currentMessage(); }, 20000))
            return {};
        currentMessage()->button()->click();
        return succeeded.first().first().toString();
    }

    ui::CanvasItemWidget *element(PrescriptionFormScreen &screen, const char *id)
    {
        return screen.sheet()->itemWidget(QString::fromLatin1(id));
    }

protected:
    void makeClinic(const QString &path) override
    {
        prefs::clearAll();
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        c.exec("INSERT INTO categories (name) VALUES ('Antibiotics');"
               "INSERT INTO medicines (name_1, name_2, category_id) VALUES ('Amoxicillin', 'Amoxil', 1);");
    }
    void afterEach() override { ui::filedialogs::clearTestState(); }

private slots:
    // First start: the six default elements at their places, their toolbox buttons disabled,
    // the date in Solar Hijri with "-", the title and the two commands.
    void firstStart()
    {
        seams::setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(10, 0)); });
        Screen screen = open();
        seams::setNow({});
        QVERIFY(screen);
        QCOMPARE(itemsText(screen->canvasItems()), itemsText(ui::canvas::defaultLayout()));
        QCOMPARE(itemsText(screen->canvasItems()).section('\n', 0, 0),
                 QStringLiteral("patient_name input 'Name:' 40,150 250x40 1 [patient_name]"));
        QCOMPARE(screen->findChild<QLineEdit *>("field_visit_date")->text(), QStringLiteral("1403-1-5"));
        QCOMPARE(screen->pageHeader()->title(), QStringLiteral("پرمختللی ټمپلیټ ایډیټر (PowerPoint Style)"));
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("چاپ او ذخیره"));
        QCOMPARE(screen->pickImageButton()->text(), QStringLiteral("عکس انتخاب"));
        QVERIFY(!screen->toolbox()->findChild<QWidget *>("backgroundSettings")->isVisible());
        QSet<QString> disabled;
        for (const ui::ToolboxField &field : ui::canvas::toolboxFields())
            if (!screen->toolbox()->fieldButton(field.id)->isEnabled())
                disabled.insert(field.id);
        QCOMPARE(disabled, (QSet<QString>{"patient_name", "age", "visit_date", "rx_block", "complaint", "diagnosis"}));
        QVERIFY(qobject_cast<QPlainTextEdit *>(screen->findChild<QWidget *>("field_diagnosis")));
        // On screen each element sits in its blue frame below its drag bar.
        ui::CanvasItemWidget *name = element(*screen, "patient_name");
        QCOMPARE(name->geometry(), QRect(40, 150, 250, 1 + 22 + 4 + 40 + 4 + 12 + 1));
        QCOMPARE(name->content()->geometry(), QRect(5, 27, 240, 40));
        QVERIFY2(test::controlsWithoutAccessibleName(screen.get()).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(screen.get()).join(", ")));
    }

    // The toolbox adds a field with the table's height and lines and the caption's first word,
    // where it covers no other element; the button stays disabled until the element is
    // removed. Shapes get ids of their own and a free place too.
    void toolbox_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parhez") << "parhez"
                                << "parhez input 'Parhez:' 40,490 200x60 2 [parhez]";
        QTest::newRow("temperature") << "temp"
                                     << "temp input 'Temp:' 40,490 200x40 1 [temperature]";
        QTest::newRow("pulse") << "br"
                               << "br input 'Pulse/BR:' 40,490 200x40 1 [br]";
        // 480 wide it no longer fits at 300 inside the right margin: below the other elements.
        QTest::newRow("rx block") << "rx_block"
                                  << "rx_block rx 'Rx:' 40,490 480x450 1 []";
    }
    void toolbox()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        Screen screen = open();
        QVERIFY(screen);
        ui::CanvasToolbox *box = screen->toolbox();
        if (id == QLatin1String("rx_block"))
            screen->removeFromCanvas(id);
        QPushButton *button = box->fieldButton(id);
        QVERIFY(button->isEnabled());
        button->click();
        QCOMPARE(itemsText({screen->canvasItems().last()}), expected);
        QVERIFY(!button->isEnabled());
        QVERIFY(element(*screen, qPrintable(id)));
        QCOMPARE(prefs::value("design1_active_items").toStringList().last(), id);
        // Removed with the red button on its drag bar: the button is enabled again.
        static_cast<QAbstractButton *>(element(*screen, qPrintable(id))->removeButton())->click();
        QVERIFY(button->isEnabled());
        QVERIFY(!prefs::value("design1_active_items").toStringList().contains(id));

        box->lineButton()->click();
        box->rectButton()->click();
        const QList<CanvasItem> &items = screen->canvasItems();
        QCOMPARE(items[items.size() - 2].type, QStringLiteral("line"));
        QCOMPARE(items[items.size() - 2].size, QSizeF(300, 2));
        QCOMPARE(items.last().size, QSizeF(200, 100));
        QVERIFY2(misplaced(items).isEmpty(), qPrintable(misplaced(items).join(", ")));
        QVERIFY(items.last().id.startsWith("shape_"));
        QVERIFY(items.last().id != items[items.size() - 2].id);
    }

    // The stored layout comes back when the screen is opened again; a drag past the sheet's
    // corner stops at the 5 mm margin, and nothing is stored while a drag goes on. Removing every element
    // gives the default layout at the next opening.
    void layoutStorage()
    {
        QList<CanvasItem> expected;
        {
            Screen screen = open();
            QVERIFY(screen);
            screen->toolbox()->fieldButton("parhez")->click();
            screen->toolbox()->rectButton()->click();
            ui::CanvasItemWidget *name = element(*screen, "patient_name");
            const QPointF start = name->dragBar()->mapToGlobal(QPointF(5, 5));
            drag(name->dragBar(), {QPoint(-20, -20), QPoint(-70, -170)}, false);
            QCOMPARE(name->pos(), QPoint(19, 19));
            // Nothing is stored while the drag goes on.
            QCOMPARE(prefs::value("design1_patient_name_dx").toDouble(), 40.0);
            QMouseEvent up(QEvent::MouseButtonRelease, QPointF(), start + QPointF(-70, -170), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(name->dragBar(), &up);
            QCOMPARE(prefs::value("design1_patient_name_dx").toDouble(), 19.0);
            QCOMPARE(prefs::value("design1_patient_name_dy").toDouble(), 19.0);
            drag(element(*screen, "diagnosis")->resizeBar(), {QPoint(60, 15)});
            expected = screen->canvasItems();
            QCOMPARE(expected.size(), 8);
            QCOMPARE(expected.first().position, QPointF(19, 19));
        }
        {
            Screen screen = open();
            QVERIFY(screen);
            QCOMPARE(itemsText(screen->canvasItems()), itemsText(expected));
            QCOMPARE(element(*screen, "patient_name")->pos(), QPoint(19, 19));
            const QStringList ids = prefs::value("design1_active_items").toStringList();
            for (const QString &id : ids)
                static_cast<QAbstractButton *>(element(*screen, qPrintable(id))->removeButton())->click();
            QVERIFY(screen->canvasItems().isEmpty());
            QVERIFY(prefs::value("design1_active_items").toStringList().isEmpty());
            // The field stays in the form.
            QVERIFY(!screen->draft()->field(Field::VisitDate).isEmpty());
        }
        Screen screen = open();
        QVERIFY(screen);
        QCOMPARE(itemsText(screen->canvasItems()), itemsText(ui::canvas::defaultLayout()));
    }

    // Absent keys read as x 50, y 50, 200 x 40, "input", no label, one line; one id once. The
    // elements come inside the margin and apart: the rectangle read at 50, 50 meets the box and
    // moves the least way, below it.
    void absentKeys()
    {
        prefs::setValue("design1_active_items", QStringList{"bp", "mystery", "bp"});
        prefs::setValue("design1_bp_dx", -12.5);
        prefs::setValue("design1_bp_label", "BP:");
        prefs::setValue("design1_mystery_type", "rect");
        prefs::setValue("design1_mystery_h", 90);
        QCOMPARE(itemsText(ui::canvas::loadLayout()),
                 QStringLiteral("bp input 'BP:' 19,50 200x40 1 [bp]\nmystery rect '' 50,134 200x90 1 []"));
        prefs::setValue("design1_active_items", QStringList{"age"});
        QCOMPARE(ui::canvas::loadLayout().size(), 1);
    }

    // The resize bar changes the size by the pointer's way, within 50..750 x 20..800 and no
    // further than the right and bottom margins, on each movement; a line may be thinner. With
    // the other elements of the default layout on the sheet it stops where it would meet one.
    void resizeLimits_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("alone");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("grow") << "age" << true << QPoint(30, 20) << QSizeF(180, 60);
        QTest::newRow("too small") << "age" << true << QPoint(-500, -500) << QSizeF(50, 20);
        QTest::newRow("too large") << "age" << true << QPoint(2000, 2000) << QSizeF(794 - 19 - 300, 800);
        QTest::newRow("to the bottom margin")
            << "diagnosis" << true << QPoint(0, 2000) << QSizeF(250, 1123 - 19 - 44 - 350);
        QTest::newRow("just inside") << "age" << true << QPoint(-100, -20) << QSizeF(50, 20);
        QTest::newRow("rx block") << "rx_block" << true << QPoint(400, 500) << QSizeF(794 - 19 - 300, 800);
        QTest::newRow("line stays thin") << "line" << true << QPoint(100, 0) << QSizeF(400, 2);
        QTest::newRow("line at least 1") << "line" << true << QPoint(0, -10) << QSizeF(300, 1);
        // Age (300, 150) has the date at 460 on its right and the Rx block's bar at 250 below.
        QTest::newRow("stops at the date and the Rx block")
            << "age" << false << QPoint(300, 300) << QSizeF(460 - 300, 250 - 44 - 150);
        // C/C (40, 250) has the Rx block at 300 on its right and the diagnosis at 350 below.
        QTest::newRow("C/C stops at the Rx block") << "complaint" << false << QPoint(200, 0) << QSizeF(300 - 40, 40);
        QTest::newRow("C/C stops at the diagnosis")
            << "complaint" << false << QPoint(0, 200) << QSizeF(250, 350 - 44 - 250);
        QTest::newRow("C/C wider and taller")
            << "complaint" << false << QPoint(500, 500) << QSizeF(300 - 40, 350 - 44 - 250);
    }
    void resizeLimits()
    {
        QFETCH(QString, id);
        QFETCH(bool, alone);
        QFETCH(QPoint, delta);
        QFETCH(QSizeF, expected);
        Screen screen = open();
        QVERIFY(screen);
        if (id == QLatin1String("line")) {
            screen->addShapeToCanvas(id);
            id = screen->canvasItems().last().id;
        }
        if (alone)
            for (const CanvasItem &other : QList<CanvasItem>(screen->canvasItems()))
                if (other.id != id)
                    screen->removeFromCanvas(other.id);
        ui::CanvasItemWidget *widget = screen->sheet()->itemWidget(id);
        // Beyond the limit and back: each movement is limited on its own.
        drag(widget->resizeBar(), {delta * 3, delta});
        QCOMPARE(widget->item().size, expected);
        QCOMPARE(prefs::value(QStringLiteral("design1_%1_w").arg(id)).toDouble(), expected.width());
        QCOMPARE(prefs::value(QStringLiteral("design1_%1_h").arg(id)).toDouble(), expected.height());
    }

    // Every element stays whole inside the sheet's 5 mm margin, its bars within reach: a drag
    // past an edge stops at the margin, and stored places and sizes off the sheet or in the
    // margin (or not numbers) are brought inside it when the layout is read. The element is
    // alone on the sheet.
    void keptOnTheSheet_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QPoint>("dragged"); // none: the place and size are stored
        QTest::addColumn<QRectF>("stored");
        QTest::addColumn<QRectF>("expected"); // place and size, without the editing bars
        const QRectF none;
        const int right = 794 - 19;
        const int bottom = 1123 - 19 - 44; // the editing bars stay inside too
        QTest::newRow("drag left") << "patient_name" << QPoint(-500, 10) << none << QRectF(19, 160, 250, 40);
        QTest::newRow("drag right") << "patient_name" << QPoint(2000, 0) << none << QRectF(right - 250, 150, 250, 40);
        QTest::newRow("drag up") << "patient_name" << QPoint(0, -2000) << none << QRectF(40, 19, 250, 40);
        QTest::newRow("drag down") << "patient_name" << QPoint(0, 2000) << none << QRectF(40, bottom - 40, 250, 40);
        QTest::newRow("rx block down") << "rx_block" << QPoint(0, 570) << none << QRectF(300, bottom - 400, 450, 400);
        QTest::newRow("rx block right") << "rx_block" << QPoint(900, 0) << none << QRectF(right - 450, 250, 450, 400);
        QTest::newRow("stored above and left")
            << "rx_block" << QPoint() << QRectF(-300, -40, 450, 400) << QRectF(19, 19, 450, 400);
        QTest::newRow("stored in the left margin")
            << "rx_block" << QPoint() << QRectF(0, 250, 450, 400) << QRectF(19, 250, 450, 400);
        QTest::newRow("stored low") << "rx_block" << QPoint() << QRectF(300, 820, 450, 400)
                                    << QRectF(300, bottom - 400, 450, 400);
        QTest::newRow("stored far away") << "age" << QPoint() << QRectF(5000, 9000, 150, 40)
                                         << QRectF(right - 150, bottom - 40, 150, 40);
        QTest::newRow("stored too large")
            << "rx_block" << QPoint() << QRectF(100, 100, 9000, 9000) << QRectF(right - 750, 100, 750, 800);
        // Read as absent keys: x 50, y 50, 40 high.
        QTest::newRow("stored not a number")
            << "age" << QPoint() << QRectF(qQNaN(), qInf(), 150, qQNaN()) << QRectF(50, 50, 150, 40);
    }
    void keptOnTheSheet()
    {
        QFETCH(QString, id);
        QFETCH(QPoint, dragged);
        QFETCH(QRectF, stored);
        QFETCH(QRectF, expected);
        QList<CanvasItem> items = ui::canvas::defaultLayout();
        items.removeIf([&](const CanvasItem &item) { return item.id != id; });
        if (dragged.isNull()) {
            items.first().position = stored.topLeft();
            items.first().size = stored.size();
        }
        ui::canvas::saveLayout(items);
        Screen screen = open();
        QVERIFY(screen);
        ui::CanvasItemWidget *widget = element(*screen, qPrintable(id));
        if (!dragged.isNull())
            drag(widget->dragBar(), {dragged / 2, dragged});
        CanvasItem item;
        for (const CanvasItem &i : screen->canvasItems())
            if (i.id == id)
                item = i;
        QCOMPARE(QRectF(item.position, item.size), expected);
        QCOMPARE(widget->geometry(), ui::canvas::sheetArea(item).toRect());
        QVERIFY(screen->sheet()->rect().contains(widget->geometry()));
        QVERIFY(widget->dragBar()->isVisible());
        if (!dragged.isNull())
            QCOMPARE(prefs::value(QStringLiteral("design1_%1_dy").arg(id)).toDouble(), expected.y());
    }

    // The default layout: no element covers another, so no resize bar lies under another
    // element's drag bar. Every field and shape added from the toolbox then finds a free place.
    void elementsCoverNothing()
    {
        QVERIFY2(misplaced(ui::canvas::defaultLayout()).isEmpty(),
                 qPrintable(misplaced(ui::canvas::defaultLayout()).join(", ")));
        Screen screen = open();
        QVERIFY(screen);
        for (const ui::ToolboxField &field : ui::canvas::toolboxFields())
            if (screen->toolbox()->fieldButton(field.id)->isEnabled())
                screen->toolbox()->fieldButton(field.id)->click();
        screen->toolbox()->lineButton()->click();
        screen->toolbox()->rectButton()->click();
        QCOMPARE(screen->canvasItems().size(), 15);
        QVERIFY2(misplaced(screen->canvasItems()).isEmpty(), qPrintable(misplaced(screen->canvasItems()).join(", ")));
    }

    // Twenty lines with the Rx block dragged to the sheet's foot: the block stops where its
    // lines end above the page's edge; every line lies whole on a sheet, on screen and in the
    // capture, and the PDF has a page per sheet (the lost first lines of a block past the
    // edge were reported as a success).
    void lowRxBlockPrintsEveryLine()
    {
        Screen screen = open();
        QVERIFY(screen);
        screen->draft()->setField(Field::PatientName, "Wali Khan");
        for (int i = 0; i < 20; ++i)
            screen->draft()->addLine(medicine(QStringLiteral("Medicine %1").arg(i + 1), "1-0-0-1", "Antibiotics"));
        drag(element(*screen, "rx_block")->dragBar(), {QPoint(0, 300), QPoint(0, 900)});
        QCOMPARE(screen->canvasItems().at(3).position, QPointF(300, 1123 - 19 - 44 - 400));
        ui::SheetHost *host = screen->sheetHost();
        QTRY_VERIFY(host->sheetCount() >= 2);
        const auto everyLineOnASheet = [host] {
            int lines = 0;
            for (int page = 0; page < host->sheetCount(); ++page) {
                ui::PrescriptionSheet *sheet = host->sheet(page);
                for (QWidget *line : sheet->rxArea()->lines()) {
                    ++lines;
                    if (!sheet->rect().contains(QRect(line->mapTo(sheet, QPoint(0, 0)), line->size())))
                        return -1;
                }
            }
            return lines;
        };
        QCOMPARE(everyLineOnASheet(), 20);
        QVERIFY(ui::sheetcheck::unprinted(*host, *screen->draft(), screen->session()->traits().storage.heldFields)
                    .isEmpty());

        QSignalSpy succeeded(screen->session(), &ui::PrescriptionSession::saveSucceeded);
        screen->savePrescriptionDataAndExport(false);
        QVERIFY(screen->session()->isSaving());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int sheets = host->sheetCount();
        QCOMPARE(everyLineOnASheet(), 20);
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() == 1 && currentMessage(), 20000);
        currentMessage()->button()->click();
        const test::PdfFacts facts = test::readPdfFacts(succeeded.first().first().toString());
        QCOMPARE(facts.pageCount, sheets);
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM prescription_items"), 20);
    }

    // What the sheet would not print stops the save before anything is stored: no row, no
    // PDF, the form kept, and a message in the interface language naming what does not fit.
    void refusedWhenSomethingIsNotPrinted_data()
    {
        // (A stored layout past the sheet's edge is loaded onto the sheet, so the lines of a
        // sheet without an Rx block are what no layout prints.)
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("unprinted");
        QTest::newRow("no Rx block, en") << "en" << QStringList{"medicine_lines"};
        QTest::newRow("no Rx block, ps") << "ps" << QStringList{"medicine_lines"};
        QTest::newRow("no Rx block, fa") << "fa" << QStringList{"medicine_lines"};
    }
    void refusedWhenSomethingIsNotPrinted()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, unprinted);
        i18n::setLanguage(language, false);
        const auto english = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        Screen screen = open();
        QVERIFY(screen);
        screen->draft()->setField(Field::PatientName, "Wali Khan Ahmadzai");
        screen->draft()->addLine(medicine("Amoxicillin", "1-0-0-1"));
        screen->removeFromCanvas("rx_block");

        const auto pdfs = [] { return QDir(kavoru::prescriptionsFolder()).entryList(QDir::Files); };
        const QStringList pdfsBefore = pdfs();
        QSignalSpy refused(screen->session(), &ui::PrescriptionSession::saveRefused);
        QSignalSpy succeeded(screen->session(), &ui::PrescriptionSession::saveSucceeded);
        screen->savePrescriptionDataAndExport(true);
        QTRY_VERIFY_WITH_TIMEOUT(refused.count() == 1 && currentMessage(), 10000);
        QCOMPARE(refused.first().first().toStringList(), unprinted);
        const QString message = currentMessage()->messageText();
        for (const QString &column : unprinted)
            QVERIFY2(message.contains(ui::sheetcheck::caption(column)), qPrintable(message));
        QVERIFY2(message.contains(i18n::tr("save_does_not_fit").section(QLatin1Char(':'), 0, 0)), qPrintable(message));
        QVERIFY(i18n::tr("sheet_field_medicine_lines") != QLatin1String("sheet_field_medicine_lines"));
        currentMessage()->button()->click();
        QVERIFY(!screen->session()->isSaving());
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM prescriptions"), 0);
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM prescription_items"), 0);
        QCOMPARE(pdfs(), pdfsBefore);
        QCOMPARE(screen->draft()->field(Field::PatientName), QStringLiteral("Wali Khan Ahmadzai"));
        QCOMPARE(screen->draft()->lines().size(), 1);
    }

    // In the capture no editing aid is drawn: where the drag bars, remove buttons, resize bars,
    // the add control and a line's delete button stand on screen, the printed page is white;
    // elements print at their positions, a rectangle as a 200 x 100 frame and a line as a
    // 300 x 2 bar.
    void captureDrawsNoAids()
    {
        // The page's pixels are read from the PDF as a picture: the drawing the PDF of text holds.
        prefs::setPdfAsPicture(true);
        Screen screen = open();
        QVERIFY(screen);
        screen->toolbox()->rectButton()->click(); // where nothing stands
        const QPoint rectAt = screen->canvasItems().last().position.toPoint();
        screen->removeFromCanvas("diagnosis");
        screen->removeFromCanvas("complaint");
        screen->draft()->setField(Field::PatientName, "Wali");
        screen->draft()->addLine(medicine("Amoxicillin", "1-0-0-1"));
        ui::SheetHost *host = screen->sheetHost();
        QCOMPARE(host->sheetCount(), 1);

        // Where the aids are on screen (sheet coordinates).
        ui::PrescriptionSheetOne *sheet = screen->sheet();
        auto spot = [sheet](QWidget *w, QPoint inside) { return w->mapTo(sheet, inside); };
        ui::CanvasItemWidget *rx = element(*screen, "rx_block");
        QWidget *deleteLine = sheet->rxArea()->lines().first()->findChild<QWidget *>("deleteLineButton");
        const QList<QPoint> aids = {
            spot(rx->dragBar(), QPoint(300, 11)),                                // drag bar, empty in print
            spot(rx->removeButton(), QPoint(11, 11)),                            // remove button
            spot(element(*screen, "patient_name")->resizeBar(), QPoint(160, 6)), // resize bar
            spot(sheet->rxArea()->addControl(), QPoint(12, 12)),                 // add control
            spot(deleteLine, QPoint(9, 9)),                                      // a line's delete button
        };
        const QImage onScreen = test::pagePictures(*host, 1.0).first();
        for (const QPoint &p : aids)
            QVERIFY2(onScreen.pixel(p) != qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));

        // The pages are laid out for paper apart from the screen, which keeps its aids.
        bool screenKept = false;
        const QString pdf = exportAs(*screen, false, &screenKept);
        QVERIFY(screenKept);
        QVERIFY(!pdf.isEmpty());
        const QImage page = pageImage(pdf);
        QCOMPARE(page.size(), QSize(2382, 3369));
        for (const QPoint &p : aids)
            QVERIFY2(sheetPixel(page, p.x(), p.y()) == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // The rectangle's 200 x 100 frame at its place: its edges dark, inside and outside white.
        const auto rectPixel = [&](int x, int y) { return sheetPixel(page, rectAt.x() + x, rectAt.y() + y); };
        QCOMPARE(rectPixel(100, 0), qRgb(0, 0, 0));
        QCOMPARE(rectPixel(199, 50), qRgb(0, 0, 0));
        QCOMPARE(rectPixel(100, 99), qRgb(0, 0, 0));
        QCOMPARE(rectPixel(100, 50), qRgb(255, 255, 255));
        QCOMPARE(rectPixel(100, 102), qRgb(255, 255, 255));
        // The name is printed where the element is, not below a drag bar.
        QVERIFY(darkPixels(page, QRect(40, 150, 250, 22)) > 0);
        // After the save the aids are there and the form is empty, the date too.
        QVERIFY(screen->toolbox()->isVisible());
        QVERIFY(rx->dragBar()->isVisible());
        QCOMPARE(screen->draft()->field(Field::VisitDate), QString());
        QCOMPARE(storedText(m_db, "SELECT patient_name FROM prescriptions"), QStringLiteral("Wali"));
    }

    // With a background picture the captions and "Rx" are not drawn; the export with the
    // picture prints it without them, the export without it prints them on white. Both are one
    // exact A4 page holding the lossless 2382 x 3369 capture.
    void exportWithAndWithoutBackground()
    {
        const QString picturePath = m_env.path(QStringLiteral("template.png"));
        QImage picture(300, 400, QImage::Format_RGB32);
        picture.fill(qRgb(200, 230, 250));
        QVERIFY(picture.save(picturePath));
        prefs::setSavedBackgroundImage(picturePath);

        Screen screen = open();
        QVERIFY(screen);
        QTRY_VERIFY(!screen->backgroundImage().isNull());
        QCOMPARE(screen->backgroundImagePath(), std::optional<QString>(picturePath));
        QVERIFY(screen->toolbox()->findChild<QWidget *>("backgroundSettings")->isVisible());
        QVERIFY(!element(*screen, "complaint")->content()->findChild<QLabel *>("caption")->isVisible());
        QVERIFY(!screen->sheet()->rxArea()->findChild<QLabel *>("rxMark")->isVisible());
        screen->draft()->setField(Field::PatientName, "Wali");

        const QRect complaintRow(40, 250, 200, 24);
        const QRect rxMark(300, 250, 60, 40);
        // As text: the captions and "Rx" are there without the picture only.
        for (bool withBackground : {true, false}) {
            const QString pdf = exportAs(*screen, withBackground);
            QVERIFY(!pdf.isEmpty());
            READ_PDF_TEXT(text, pdf, false);
            QVERIFY2(text.contains(QStringLiteral("Wali")), qPrintable(text));
            QCOMPARE(text.split(QRegularExpression(QStringLiteral("\\s+"))).contains(QStringLiteral("Rx")),
                     !withBackground);
            screen->draft()->setField(Field::PatientName, "Wali");
        }
        // As a picture: the background at its place, or white.
        prefs::setPdfAsPicture(true);
        for (bool withBackground : {true, false}) {
            const QString pdf = exportAs(*screen, withBackground);
            QVERIFY(!pdf.isEmpty());
            const test::PdfFacts facts = test::readPdfFacts(pdf);
            QCOMPARE(facts.pageCount, 1);
            QCOMPARE(facts.mediaBox, QByteArray("0 0 595.2756 841.8898"));
            QVERIFY(!facts.hasJpeg);
            const QImage page = pageImage(pdf);
            QCOMPARE(page.size(), QSize(2382, 3369));
            QCOMPARE(sheetPixel(page, 700, 1000), withBackground ? qRgb(200, 230, 250) : qRgb(255, 255, 255));
            QCOMPARE(darkPixels(page, complaintRow) > 0, !withBackground);
            QCOMPARE(darkPixels(page, rxMark) > 0, !withBackground);
            screen->draft()->setField(Field::PatientName, "Wali");
        }
        // The picture stays on screen after the export without it.
        QVERIFY(!element(*screen, "complaint")->content()->findChild<QLabel *>("caption")->isVisible());
    }

    // The background settings: opacity and fit start at 1.0 and cover at each opening;
    // removing the picture clears the preference; a stored file that is gone shows nothing.
    void backgroundSettings()
    {
        const QString picturePath = m_env.path(QStringLiteral("template2.png"));
        QImage picture(100, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(picturePath));
        ui::filedialogs::queueAnswer(QString()); // cancelled
        ui::filedialogs::queueAnswer(picturePath);
        {
            Screen screen = open();
            QVERIFY(screen);
            screen->pickImageButton()->click();
            QTest::qWait(100);
            QVERIFY(!screen->backgroundImagePath());
            QVERIFY(!prefs::savedBackgroundImage());
            screen->pickImageButton()->click();
            QTRY_COMPARE(prefs::savedBackgroundImage(), std::optional<QString>(picturePath));
            const QList<ui::filedialogs::Request> requests = ui::filedialogs::takeRequests();
            QCOMPARE(requests.size(), 2);
            QVERIFY(requests.first().extensions.contains("png"));
            QTRY_VERIFY(!screen->backgroundImage().isNull());
            screen->toolbox()->opacitySlider()->setValue(30);
            screen->toolbox()->fitBox()->setCurrentIndex(1);
            QCOMPARE(screen->backgroundOpacity(), 0.3);
            QCOMPARE(screen->backgroundFit(), ui::BackgroundFit::Contain);
        }
        {
            Screen screen = open();
            QVERIFY(screen);
            QTRY_VERIFY(!screen->backgroundImage().isNull());
            QCOMPARE(screen->backgroundOpacity(), 1.0);
            QCOMPARE(screen->backgroundFit(), ui::BackgroundFit::Cover);
            QCOMPARE(screen->toolbox()->opacitySlider()->value(), 100);
            screen->toolbox()->removeBackgroundButton()->click();
            QVERIFY(!screen->backgroundImagePath());
            QVERIFY(!prefs::savedBackgroundImage());
            QVERIFY(element(*screen, "complaint")->content()->findChild<QLabel *>("caption")->isVisible());
        }
        prefs::setSavedBackgroundImage(m_env.path(QStringLiteral("gone.png")));
        PrescriptionFormScreen screen(ui::DesignRegistry::entry(1), m_db);
        QSignalSpy loaded(&screen, &PrescriptionFormScreen::backgroundLoaded);
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(!screen.backgroundImagePath());
        QVERIFY(prefs::savedBackgroundImage().has_value());
    }

    // Lines that do not fit in the Rx block continue on a sheet that holds the Rx block alone.
    // On paper the block reaches down to the sheet's foot: the fourteen lines print on one page.
    void longListContinues()
    {
        Screen screen = open();
        QVERIFY(screen);
        for (int i = 0; i < 14; ++i)
            screen->draft()->addLine(medicine(QStringLiteral("Medicine %1").arg(i), "1-0-0-1", "Antibiotics"));
        ui::SheetHost *host = screen->sheetHost();
        QTRY_VERIFY(host->sheetCount() >= 2);
        ui::PrescriptionSheet *second = host->sheet(1);
        QVERIFY(!second->findChild<QLineEdit *>());
        QVERIFY(!second->findChild<ui::CanvasItemWidget *>());
        const QRect rx = second->rxArea()->geometry();
        QCOMPARE(rx.top(), 40);
        QCOMPARE(rx.bottom(), 1123 - 40 - 1);
        QCOMPARE(rx.left(), 305);
        int shown = 0;
        for (int page = 0; page < host->sheetCount(); ++page)
            shown += host->sheet(page)->rxArea()->lines().size();
        QCOMPARE(shown, 14);
        // A taller Rx block takes more lines on the first sheet.
        const int before = screen->sheet()->rxArea()->lines().size();
        drag(element(*screen, "rx_block")->resizeBar(), {QPoint(0, 300)});
        QVERIFY(screen->sheet()->rxArea()->lines().size() > before);

        QVERIFY(host->sheetCount() >= 2);
        const test::PdfFacts facts = test::readPdfFacts(exportAs(*screen, true));
        QCOMPARE(facts.pageCount, 1);
        QCOMPARE(facts.mediaBoxes, QList<QByteArray>(1, "0 0 595.2756 841.8898"));
        QTRY_COMPARE(host->sheetCount(), 1);
    }

    // A drag stops where the element would meet another (editing bars included), so nothing
    // prints over anything else; it slides along what it meets.
    void elementsStayApart_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QPointF>("expected");
        // C/C stands at 40..290, 250; the age and the date at 300..660, 150..234; the diagnosis
        // at 40..290, 350..474.
        QTest::newRow("Rx block left onto C/C")
            << "rx_block" << QList<QPoint>{{-150, 0}, {-400, 0}} << QPointF(290, 250);
        QTest::newRow("Rx block up onto the age") << "rx_block" << QList<QPoint>{{0, -200}} << QPointF(300, 234);
        QTest::newRow("Rx block round the diagnosis") << "rx_block" << QList<QPoint>{{-400, 300}} << QPointF(19, 550);
        QTest::newRow("name onto the age") << "patient_name" << QList<QPoint>{{300, 0}} << QPointF(50, 150);
        QTest::newRow("name onto C/C") << "patient_name" << QList<QPoint>{{0, 300}} << QPointF(40, 250 - 84);
        QTest::newRow("name back from the age")
            << "patient_name" << QList<QPoint>{{300, 0}, {-10, 0}} << QPointF(30, 150);
    }
    void elementsStayApart()
    {
        QFETCH(QString, id);
        QFETCH(QList<QPoint>, path);
        QFETCH(QPointF, expected);
        Screen screen = open();
        QVERIFY(screen);
        drag(element(*screen, qPrintable(id))->dragBar(), path);
        CanvasItem moved;
        for (const CanvasItem &item : screen->canvasItems())
            if (item.id == id)
                moved = item;
        QCOMPARE(moved.position, expected);
        QCOMPARE(prefs::value(QStringLiteral("design1_%1_dx").arg(id)).toDouble(), expected.x());
        QVERIFY2(misplaced(screen->canvasItems()).isEmpty(), qPrintable(misplaced(screen->canvasItems()).join(", ")));
    }

    // A stored layout whose Rx block covers C/C and the diagnosis at the sheet's left edge (as
    // a drag could leave it before) is loaded inside the margin and apart, every element kept;
    // on paper no printed text meets another and everything stands inside the margin.
    void storedOverlapLoadedApart()
    {
        QList<CanvasItem> stored = ui::canvas::defaultLayout();
        stored[3].position = QPointF(0, 250); // the Rx block
        ui::canvas::saveLayout(stored);
        Screen screen = open();
        QVERIFY(screen);
        const QList<CanvasItem> &items = screen->canvasItems();
        QCOMPARE(items.size(), stored.size());
        QCOMPARE(items[3].id, QStringLiteral("rx_block"));
        QCOMPARE(items[3].position, QPointF(19, 250));
        QVERIFY2(misplaced(items).isEmpty(), qPrintable(misplaced(items).join(", ")));

        screen->draft()->setField(Field::Complaint, "Cough for three days");
        screen->draft()->setField(Field::Diagnosis, "Acute bronchitis\nMild fever");
        screen->draft()->setField(Field::PatientName, "Wali Khan");
        for (int i = 0; i < 30; ++i)
            screen->draft()->addLine(medicine(QStringLiteral("Medicine %1").arg(i + 1), "1-0-0-1", "Antibiotics"));
        const std::unique_ptr<ui::SheetHost> paper = screen->paperSheets();
        ui::PrescriptionSheet *first = paper->sheet(0);
        // What prints: each input's row, the "Rx" mark and each medicine line.
        QList<QPair<QString, QRect>> printed;
        for (const CanvasItem &item : items) {
            auto *widget = first->findChild<ui::CanvasItemWidget *>(QStringLiteral("canvasItem_") + item.id);
            QVERIFY(widget);
            if (item.type != QLatin1String("rx")) {
                printed << qMakePair(item.id, widget->geometry());
                continue;
            }
            QWidget *mark = first->rxArea()->findChild<QWidget *>("rxMark");
            printed << qMakePair(QStringLiteral("Rx"), QRect(mark->mapTo(first, QPoint()), mark->size()));
            for (QWidget *line : first->rxArea()->lines())
                printed << qMakePair(QStringLiteral("line"), QRect(line->mapTo(first, QPoint()), line->size()));
        }
        QVERIFY(first->rxArea()->lines().size() > 1);
        const QRect printable(19, 19, 794 - 2 * 19, 1123 - 2 * 19);
        for (int i = 0; i < printed.size(); ++i) {
            QVERIFY2(printable.contains(printed[i].second), qPrintable(printed[i].first));
            for (int j = i + 1; j < printed.size(); ++j)
                QVERIFY2(!printed[i].second.intersects(printed[j].second),
                         qPrintable(printed[i].first + QStringLiteral(" meets ") + printed[j].first));
        }
    }

    // On paper the first Rx block takes as many lines as the room below it holds before the
    // lines continue: down to the sheet's foot (the page mark's band kept), or to the next
    // element below it.
    void rxBlockFillsItsRoom_data()
    {
        QTest::addColumn<bool>("shapeBelow");
        QTest::addColumn<int>("roomBottom");
        QTest::newRow("to the sheet's foot") << false << 1123 - 26;
        QTest::newRow("to a rectangle below") << true << 800 - 8;
    }
    void rxBlockFillsItsRoom()
    {
        QFETCH(bool, shapeBelow);
        QFETCH(int, roomBottom);
        QList<CanvasItem> stored = ui::canvas::defaultLayout();
        if (shapeBelow) {
            CanvasItem rect = ui::canvas::shape(QStringLiteral("rect"), 1);
            rect.position = QPointF(400, 800);
            stored << rect;
        }
        ui::canvas::saveLayout(stored);
        Screen screen = open();
        QVERIFY(screen);
        for (int i = 0; i < 30; ++i) {
            MedicineLine line = medicine(QStringLiteral("Medicine %1").arg(i + 1), "1-0-0-1", "Antibiotics");
            line.instruction = QStringLiteral("Take it with a full glass of water after the meal");
            screen->draft()->addLine(line);
        }
        const int onScreen = screen->sheet()->rxArea()->lines().size();
        const std::unique_ptr<ui::SheetHost> paper = screen->paperSheets();
        QVERIFY(paper->sheetCount() >= 2);
        ui::PrescriptionSheet *first = paper->sheet(0);
        const QList<QWidget *> lines = first->rxArea()->lines();
        QVERIFY2(lines.size() > onScreen,
                 qPrintable(QStringLiteral("%1 on paper, %2 on screen").arg(lines.size()).arg(onScreen)));
        const int bottom = lines.last()->mapTo(first, QPoint(0, lines.last()->height())).y();
        QVERIFY2(bottom <= roomBottom, qPrintable(QString::number(bottom)));
        // The next line would not have fitted.
        QWidget *next = paper->sheet(1)->rxArea()->lines().first();
        QVERIFY2(roomBottom - bottom < next->height(),
                 qPrintable(QStringLiteral("%1 left, the next line %2").arg(roomBottom - bottom).arg(next->height())));
        int total = 0;
        for (int page = 0; page < paper->sheetCount(); ++page)
            total += paper->sheet(page)->rxArea()->lines().size();
        QCOMPARE(total, 30);
    }
};

QTEST_MAIN(TestPrescriptionFormOne)
#include "test_prescription_form_one.moc"
