// Writes sample prescriptions of every design in the registry, to look at: for each design a
// PDF with one medicine and one with twenty, every field the sheets show filled with a long
// value in the given interface language (right to left for ps and fa), typed on a screen in
// that language. A box the values leave empty is named on standard error.
//   sample_sheets OUTDIR [en|ps|fa]
// Turn them into pictures with `pdftoppm -png -r 60 OUTDIR/design2-20.pdf /tmp/d2`.
#include "clinic_generator.h"

#include "core/prescription_file_name.h"
#include "core/translations.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/session/prescription_session.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace kavoru;

namespace {

// Long values for every field a sheet shows, in the interface language: the columns the
// sheets' boxes are bound to.
QMap<Field, QString> values(const QString &language)
{
    QMap<Field, QString> v;
    v[Field::Bp] = QStringLiteral("120/80");
    v[Field::Br] = QStringLiteral("88");
    v[Field::Rr] = QStringLiteral("18");
    v[Field::Temperature] = QStringLiteral("38.5");
    v[Field::Spo2] = QStringLiteral("96");
    v[Field::Weight] = QStringLiteral("72");
    if (language == QLatin1String("ps")) {
        v[Field::PatientName] = QStringLiteral("عبدالرحمن محمدزی ولد حاجی عبدالغفور خان د کندهار اوسېدونکی");
        v[Field::Age] = QStringLiteral("۳۴ کاله، نارینه");
        v[Field::Complaint] = QStringLiteral("درې ورځې ټوخی، تبه، د سینې درد او د شپې لخوا د ساه لنډی");
        v[Field::Diagnosis] = QStringLiteral("حاد برونشیت له خرخر سره\nمعتدله تبه او د بدن درد\nد شکرې ناروغي له ۲۰۱۰ "
                                             "راهیسې\nد وینې لوړ فشار تر کنټرول لاندې");
        v[Field::Parhez] = QStringLiteral(
            "غوړ او تریخ خواړه مه خورئ، ډېرې اوبه وڅښئ، درې ورځې استراحت وکړئ او که تبه دوام وکړي بېرته راشئ");
    } else if (language == QLatin1String("fa")) {
        v[Field::PatientName] = QStringLiteral("عبدالرحمن محمدزی فرزند حاجی عبدالغفور خان باشنده کابل");
        v[Field::Age] = QStringLiteral("۳۴ سال، مرد");
        v[Field::Complaint] = QStringLiteral("سه روز سرفه، تب، درد قفسه سینه و تنگی نفس در هنگام شب");
        v[Field::Diagnosis] = QStringLiteral(
            "برونشیت حاد همراه با خس خس\nتب متوسط و درد بدن\nمرض شکر از سال ۲۰۱۰\nفشار خون بلند تحت کنترول");
        v[Field::Parhez] = QStringLiteral(
            "غذای چرب و تند نخورید، آب زیاد بنوشید، سه روز استراحت کنید و اگر تب ادامه یافت دوباره مراجعه کنید");
    } else {
        v[Field::PatientName] = QStringLiteral("Abdul Rahman Mohammadzai son of Haji Abdul Ghafoor Khan");
        v[Field::Age] = QStringLiteral("34 years, male");
        v[Field::Complaint] =
            QStringLiteral("Cough for three days, fever, chest pain and shortness of breath at night");
        v[Field::Diagnosis] = QStringLiteral("Acute bronchitis with wheeze and mild fever\nModerate body aches\nKnown "
                                             "diabetic since 2010\nHypertension under control");
        v[Field::Parhez] = QStringLiteral("Avoid fatty and spicy food, drink plenty of water, rest for three days and "
                                          "come back if the fever goes on");
    }
    return v;
}

// A numbered note of `count` lines, `latin` in English and `local` otherwise.
QString longNote(int count, const QString &language, const QString &latin, const QString &local)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1. ").arg(i) + (language == QLatin1String("en") ? latin : local);
    return lines.join(QLatin1Char('\n'));
}

void fill(ui::PrescriptionDesignScreen *screen, int lines, int noteLines, const QString &language)
{
    ui::PrescriptionDraft *workflow = screen->draft();
    QMap<Field, QString> v = values(language);
    // Every design has a box for one of the two notes.
    if (noteLines > 0) {
        v[Field::Parhez] = longNote(noteLines, language, QStringLiteral("Drink plenty of water and rest well"),
                                    QStringLiteral("ډېرې اوبه وڅښئ او ښه آرام وکړئ"));
        v[Field::Diagnosis] = longNote(noteLines, language, QStringLiteral("Chest to be reviewed in three days"),
                                       QStringLiteral("سینه دې په درېیو ورځو کې بیا وکتل شي"));
    }
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        workflow->setField(it.key(), it.value());
    for (int i = 0; i < lines; ++i) {
        MedicineLine line;
        line.name = i == 0 ? QStringLiteral("Amoxicillin + Clavulanic Acid Film-Coated Tablets")
                           : QStringLiteral("Medicine number %1").arg(i + 1);
        line.name2 = i == 0 ? QStringLiteral("Augmentin Duo Forte") : QStringLiteral("Brand %1").arg(i + 1);
        line.category = i % 2 ? QStringLiteral("Antibiotics") : QStringLiteral("د درد ضد درمل");
        line.mg = QStringLiteral("625mg");
        line.qty = QString::number(i + 2);
        line.dose = QStringLiteral("1-0-%1-1").arg(i % 3);
        line.timing = QStringLiteral("د ډوډۍ وروسته");
        line.instruction = i == 0 ? QStringLiteral("له ګرمو اوبو سره یې وخورئ او تر اوو ورځو پورې یې مه پرېږدئ")
                                  : QStringLiteral("له اوبو سره وخورئ");
        workflow->addLine(line);
    }
    // As the save pauses before its capture: the sheets settle (a long value moves onto a row
    // of its own, the lines are shared out again) before they are captured.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: sample_sheets OUTDIR [en|ps|fa]\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    QDir().mkpath(out.path());
    const QString language = arguments.value(2, QStringLiteral("en"));
    i18n::setLanguage(language, false);
    QGuiApplication::setLayoutDirection(i18n::isRightToLeft(language) ? Qt::RightToLeft : Qt::LeftToRight);

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("clinic.db"));
    bench::generateClinic(dbPath, QStringLiteral("doctor"), QStringLiteral("pass word"), bench::clinicSizeFor(50));
    for (int design : ui::DesignRegistry::designs()) {
        // One medicine; twenty; twenty with a forty-line advice.
        struct Sample {
            int lines;
            int noteLines;
            QString name;
        };
        for (const Sample &sample : {Sample{1, 0, QStringLiteral("1")}, Sample{20, 0, QStringLiteral("20")},
                                     Sample{20, 40, QStringLiteral("20-note40")}}) {
            std::unique_ptr<ui::PrescriptionDesignScreen> screen(
                ui::DesignRegistry::create(design, dbPath, std::nullopt));
            screen->resize(1200, 900);
            screen->show();
            QElapsedTimer wait;
            wait.start();
            while (screen->session()->isLoading() && wait.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            fill(screen.get(), sample.lines, sample.noteLines, language);
            // Every box on the sheet shows a value: a box bound to a column the values miss
            // would print empty.
            for (QLineEdit *box : screen->findChildren<QLineEdit *>())
                if (box->isVisible() && box->text().isEmpty() && box->objectName().contains(QLatin1Char('_')))
                    std::fprintf(stderr, "design %d: box %s is empty\n", design, qPrintable(box->objectName()));
            for (QPlainTextEdit *box : screen->findChildren<QPlainTextEdit *>())
                if (box->isVisible() && box->toPlainText().isEmpty())
                    std::fprintf(stderr, "design %d: box %s is empty\n", design, qPrintable(box->objectName()));
            const QString path = out.filePath(QStringLiteral("design%1-%2.pdf").arg(design).arg(sample.name));
            // As the save does: the pages laid out for paper and checked; a save would refuse
            // what they do not print.
            const ui::CapturedSheets captured = screen->captureSheets();
            if (!captured.unprinted.isEmpty()) {
                std::fprintf(stderr, "design %d, %s: a save would refuse it, not printed whole: %s\n", design,
                             qPrintable(sample.name), qPrintable(captured.unprinted.join(QStringLiteral(", "))));
                continue;
            }
            writePdfFile(captured.pages.pdf, path);
            std::printf("%s: %d page(s)\n", qPrintable(path), captured.pages.count());
        }
    }
    return 0;
}
