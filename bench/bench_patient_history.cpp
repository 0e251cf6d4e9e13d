// A patient's history benchmark: a clinic with 100,000 prescriptions, the whole list shown.
//   From the press on a card's patient name to the patient's history shown (goal <= 100 ms):
//   a returning patient with 20 prescriptions among the 100,000, and one of the generated
//   names, which has about 8,300.
// The clinic is a file in a temporary folder, or with an argument the clinic server database
// it names ("postgresql://user:password@host:port/database", emptied first by the caller).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "bench_support.h"
#include "clinic_generator.h"
#include "list_screen.h"

#include "core/translations.h"
#include "data/connection.h"
#include "data/database_helper.h"
#include "records/prescriptions_list_screen.h"
#include "widgets/card_list.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdio>

using namespace kavoru;

namespace {

constexpr int kRows = 100000;
constexpr int kVisits = 20;

// A click as the mouse makes it, at `pos` of the list's viewport.
void click(QWidget *viewport, const QPoint &pos)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

struct Shown {
    double ms = 0;
    int rows = 0;
    QString countText;
};

// Presses the patient name of the first card shown and waits until the history page is
// loaded and painted.
Shown pressFirstName(ui::PrescriptionsListScreen *list)
{
    ui::CardListView *view = list->listView();
    const QRect name = view->nameRect(0);
    if (name.isNull())
        qFatal("the first card has no name link");
    Shown shown;
    ui::PrescriptionsListScreen *history = nullptr;
    QEventLoop loop;
    QElapsedTimer timer;
    auto connection = QObject::connect(list, &ui::PrescriptionsListScreen::pageOpened, list, [&](QWidget *page) {
        history = qobject_cast<ui::PrescriptionsListScreen *>(page);
        if (!history)
            qFatal("the press opened no history");
        history->resize(1200, 800);
        history->show();
        if (!history->isLoading()) {
            loop.quit();
            return;
        }
        QObject::connect(history, &ui::CardListPage::loadFinished, &loop, &QEventLoop::quit);
    });
    timer.start();
    click(view->viewport(), name.center());
    if (!history || history->isLoading())
        loop.exec();
    history->repaint();
    shown.ms = timer.nsecsElapsed() / 1e6;
    shown.rows = int(history->shownIds().size());
    shown.countText = history->historyCountText();
    QObject::disconnect(connection);
    delete history;
    return shown;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::ScreenBenchApplication app(argc, argv);
    QTemporaryDir dir;

    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(path, QStringLiteral("doctor"), QStringLiteral("pw"), {20, 200, 20, kRows});
    // A returning patient: visits spread over the clinic's prescriptions, the last one newest.
    const QString returning = QStringLiteral("Shabnam Karimi");
    {
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        db::Transaction transaction(c, db::Transaction::Kind::Write);
        db::Statement move = c.prepare(QStringLiteral("UPDATE prescriptions SET patient_name = ? WHERE id = ?"));
        for (int visit = 0; visit < kVisits - 1; ++visit) {
            move.reset();
            move.bind(1, returning).bind(2, qint64(1 + visit * (kRows / kVisits))).run();
        }
        db::Statement last = c.prepareInsert(QStringLiteral(
            "INSERT INTO prescriptions (patient_name, diagnosis, visit_date) VALUES (?, 'Flu', '1405/01/02')"));
        last.bind(1, returning).run();
        transaction.commit();
    }

    ui::PrescriptionsListScreen *list = bench::openListScreen<ui::PrescriptionsListScreen>(path);
    if (list->shownIds().size() != kRows + 1)
        qFatal("the list shows %d rows", int(list->shownIds().size()));
    auto *patientBox = list->findChild<QLineEdit *>(QStringLiteral("patientSearchBox"));

    struct Case {
        QString label;
        QString search; // typed into the patient box first, so the patient's card comes first
        int expectedRows;
    };
    const QList<Case> cases{
        {QStringLiteral("a returning patient, 20 of 100,000 prescriptions"), QString(), kVisits},
        {QStringLiteral("a generated name (\"Ahmad Wali\"), about 8,300 prescriptions"), QStringLiteral("Ahmad Wali"),
         -1},
    };
    QStringList summary;
    for (const Case &c : cases) {
        patientBox->setText(c.search);
        list->repaint();
        QVector<double> samples;
        Shown last;
        for (int i = 0; i <= 10; ++i) {
            last = pressFirstName(list);
            if (c.expectedRows >= 0 && last.rows != c.expectedRows)
                qFatal("the history shows %d rows", last.rows);
            if (i > 0) // the first run warms the file cache
                samples << last.ms;
        }
        const bench::Timing timing = bench::summarise(samples);
        bench::report(QStringLiteral("press on the name to history shown: ") + c.label, timing);
        std::printf("  %d prescriptions shown, \"%s\"\n", last.rows, qPrintable(last.countText));
        summary << QStringLiteral("%1 rows: median %2 ms, worst %3 ms")
                       .arg(last.rows)
                       .arg(timing.medianMs, 0, 'f', 1)
                       .arg(timing.maxMs, 0, 'f', 1);
    }
    delete list;
    std::printf("patient history, 100,000 prescriptions (goal <= 100 ms): %s\n",
                qPrintable(summary.join(QStringLiteral("; "))));
    return 0;
}
