// The behaviours the prescription designs share, run over every design in the design table.
// What each design shows and stores is written out below as it should be; a design in the table
// without its facts here fails everyDesignHasItsFacts.
#include "core/medicine_line.h"
#include "core/preferences.h"
#include "core/translations.h"
#include "core/seams.h"
#include "data/database_helper.h"
#include "prescription/designs/design_registry.h"
#include "prescription/pdf_facts.h"
#include "prescription/designs/design_five_screen.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/kit/sheet_kit.h"
#include "support/ui_test_support.h"
#include "widgets/page_header.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::DesignRegistry;
using ui::PrescriptionDesignScreen;

using test::medicine;
using test::storedText;
using test::text;

namespace {

// The doses of the lines of a new prescription, and the `frequency` each is stored with.
const QStringList kDoses = {"2-0-1-1", "1-1-1", "1-1", "", "1-2-3-4-5", "1--0-1"};
// Their four count columns where a short dose counts nothing, and where it counts "1-0-0-1".
const QStringList kZeroCounts = {"2|0|1|1", "0|0|0|0", "0|0|0|0", "0|0|0|0", "1|2|3|4", "1||0|1"};
const QStringList kUsualCounts = {"2|0|1|1", "1|0|0|1", "1|0|0|1", "1|0|0|1", "1|2|3|4", "1||0|1"};

// The header labels a letterhead may have.
const QStringList kHeaderLabels = {"nameEn", "specialtyEn", "nameLocal", "specialtyLocal", "phone", "addressLocal"};

// What one design shows and stores, for the behaviours below. A behaviour a design lays out
// otherwise (the free layout's canvas, Design Five's card list) is tested in its own file.
struct Facts {
    // Header: the labels and their texts without a profile and with the test clinic's
    // profile; today's date (24 March 2024) with "is_shamsi" absent and set to Gregorian;
    // the titles; the parts of widget names no widget has (fields without a box); the
    // categories read from the test catalogue.
    QStringList headerLabels;
    QStringList sampleHeader;
    QStringList profileHeader;
    QString dateBox;
    QString shamsiDate;
    QString gregorianDate;
    QString newTitle;
    QString editTitle;
    QStringList noBoxFor;
    int categoriesRead = 1;

    // Editing a stored prescription.
    bool sharesEditing = false;
    QString patientBox;
    QString ageBox;
    QString weightBox;           // empty: the weight has no box
    bool showsComplaint = true;  // in "record_complaint"
    QStringList loadedDoses;     // of the two stored lines
    QString loadedCategory;      // of the first
    bool printsDoseLabel = true; // "lineDose" on the sheet
    QString storedAfterEdit;     // name=frequency:counts:usage of each line

    // A new prescription with the lines of kDoses.
    bool sharesStoredDoses = false;
    QStringList storedCounts;
    QString storedColumns; // weight|parhez|spo2|complaint

    // The patient line that gives its boxes room by need.
    QStringList patientLineBoxes; // empty: no such line
    int patientLinePixelSize = 0;

    // Long lists continuing on further sheets.
    int sheetsFor25Lines = 0; // 0: the design continues its own way
    bool numberLabel = false; // "lineNumber" of its own, else in "lineNames"
    QString doseCaption;      // of the Rx table; empty: time boxes instead
    QList<std::pair<QString, QString>> repeatedLabels;
    QSizeF pageSize;          // each page as recorded, in logical pixels (fitted to A4 on paper)
    int namesOnlyPadding = 0; // a line's height is its names' and this (0: not checked)
};

QHash<int, Facts> designFacts()
{
    QHash<int, Facts> all;
    const QString newTitle = QStringLiteral("د نسخې ډیجیټل ټمپلیټ");
    const QString editTitle = QStringLiteral("د نسخې ایډیټ او چاپ");
    const QString editedJoined = QStringLiteral("Amoxicillin=1-0-1-2:1012:له اوبو سره Gone=0-0-0-0:0000: "
                                                "Paracetamol=1-1:0000:");

    Facts one;
    one.dateBox = "field_visit_date";
    one.shamsiDate = one.gregorianDate = "1403-1-5";
    one.newTitle = one.editTitle = QStringLiteral("پرمختللی ټمپلیټ ایډیټر (PowerPoint Style)");
    all.insert(1, one);

    Facts two;
    two.headerLabels = kHeaderLabels;
    two.sampleHeader =
        QStringList{"DR. WAHID NAWAR", "INTERNAL MEDICINE SPECIALIST", "رنځوریار دوکتور وحید نوار", "متخصص امراض داخله",
                    "0700000000",      "شفاخانه نمونه، کابل"};
    two.profileHeader =
        QStringList{"DR. AHMAD", "GENERAL PHYSICIAN", "ډاکټر احمد", "عمومي ډاکټر", "0700 000 000", "کابل"};
    two.dateBox = "strip_visit_date";
    two.shamsiDate = "1403/1/5 (2024-3-24)";
    two.gregorianDate = "2024-3-24 (1403/1/5)";
    two.newTitle = newTitle;
    two.editTitle = editTitle;
    two.noBoxFor = QStringList{"complaint"};
    two.sharesEditing = true;
    two.patientBox = "strip_patient_name";
    two.ageBox = "strip_age";
    two.weightBox = "strip_weight";
    two.showsComplaint = false;
    two.loadedDoses = QStringList{"1-0-1-2", "0-0-0-0"};
    two.loadedCategory = "Antibiotics";
    two.printsDoseLabel = false;
    two.storedAfterEdit = editedJoined;
    two.sharesStoredDoses = true;
    two.storedCounts = kZeroCounts;
    two.storedColumns = "|||<null>";
    two.patientLineBoxes = QStringList{"strip_patient_name", "strip_age", "strip_weight", "strip_visit_date"};
    two.patientLinePixelSize = 13;
    two.sheetsFor25Lines = 3;
    two.numberLabel = true;
    two.repeatedLabels = {{"nameEn", "DR. WAHID NAWAR"}, {"phone", "0700000000"}};
    two.pageSize = QSizeF(794, 1173);
    all.insert(2, two);

    Facts three;
    three.headerLabels = kHeaderLabels;
    three.sampleHeader = QStringList{"DR. NADIR KOHSAR",  "Bariatric & Metabolic Surgeon",
                                     "ډاکټر نادر کوهسار", "فوق تخصص جراحی عمومی و لایپراسکوپی پیشرفته",
                                     "Phone: 0700000000", "Address: \u2067هرات، افغانستان\u2069"};
    three.profileHeader = QStringList{"DR. AHMAD",   "General Physician",   "ډاکټر احمد",
                                      "عمومي ډاکټر", "Phone: 0700 000 000", "Address: \u2067کابل\u2069"};
    three.dateBox = "paper_visit_date";
    three.shamsiDate = "1403/1/5 (2024-3-24)";
    three.gregorianDate = "2024-3-24 (1403/1/5)";
    three.newTitle = newTitle;
    three.editTitle = editTitle;
    three.noBoxFor = QStringList{"weight", "parhez", "spo2"};
    three.sharesEditing = true;
    three.patientBox = "paper_patient_name";
    three.ageBox = "paper_age";
    three.loadedDoses = QStringList{"2-0-2", "1-0-0-1"};
    three.storedAfterEdit = QStringLiteral("Amoxicillin=2-0-2:1001:له اوبو سره Gone=1-0-0-1:1001: "
                                           "Paracetamol=1-1:1001:");
    three.sharesStoredDoses = true;
    three.storedCounts = kUsualCounts;
    three.storedColumns = "|<null>|<null>|";
    three.patientLineBoxes = QStringList{"paper_patient_name", "paper_age", "paper_visit_date"};
    three.patientLinePixelSize = 14;
    three.sheetsFor25Lines = 3;
    three.doseCaption = "Dose";
    three.repeatedLabels = {{"nameEn", "DR. NADIR KOHSAR"}, {"phone", "Phone: 0700000000"}};
    three.pageSize = QSizeF(794, 1123);
    all.insert(3, three);

    Facts four = three;
    four.headerLabels =
        QStringList{"emblemNameLocal", "nameEn", "nameLocal", "specialtyLocal", "phone", "addressLocal"};
    four.sampleHeader = QStringList{"داکتر صمیم روشان",     "DR. SAMIM ROSHAN",
                                    "« داکتر صمیم روشان »", "متخصص امراض داخله عمومی - اطفال",
                                    "Phone: 0700000000",    "Address: \u2067شفاخانه ستوری\u2069"};
    four.profileHeader = QStringList{"ډاکټر احمد",  "DR. AHMAD",           "« ډاکټر احمد »",
                                     "عمومي ډاکټر", "Phone: 0700 000 000", "Address: \u2067کابل\u2069"};
    four.dateBox = "patient_visit_date";
    four.shamsiDate = four.gregorianDate = "1403-1-5";
    four.noBoxFor = QStringList{"parhez", "spo2"};
    four.patientBox = "patient_patient_name";
    four.ageBox = "patient_age";
    four.weightBox = "patient_weight";
    four.loadedDoses = QStringList{"1-0-1-2", "0-0-0-0"};
    four.storedAfterEdit = editedJoined;
    four.storedCounts = kZeroCounts;
    four.patientLineBoxes = QStringList{"patient_patient_name", "patient_age", "patient_weight", "patient_visit_date"};
    four.patientLinePixelSize = 13;
    four.sheetsFor25Lines = 3;
    four.doseCaption = "Dose / Timing";
    four.repeatedLabels = {{"nameLocal", "« داکتر صمیم روشان »"}, {"phone", "Phone: 0700000000"}};
    all.insert(4, four);

    Facts five;
    five.headerLabels = kHeaderLabels;
    five.sampleHeader = QStringList{"DR. SAMIM ROSHAN", "Internal Medicine & Pediatric Specialist",
                                    "داکتر صمیم روشان", "متخصص امراض داخله عمومی - اطفال",
                                    "0700 123 456",     "\u2067شفاخانه حوزوی ستوری، مزارشریف\u2069"};
    five.profileHeader =
        QStringList{"DR. AHMAD", "General Physician", "ډاکټر احمد", "عمومي ډاکټر", "0700 000 000", "\u2067کابل\u2069"};
    five.dateBox = "card_visit_date";
    five.shamsiDate = five.gregorianDate = "1403/1/5";
    five.newTitle = five.editTitle = QStringLiteral("د نسخې عصري ټمپلیټ");
    five.noBoxFor = QStringList{"parhez", "spo2"};
    five.categoriesRead = 0;
    five.sharesEditing = true;
    five.patientBox = "card_patient_name";
    five.ageBox = "card_age";
    five.weightBox = "card_weight";
    five.loadedDoses = QStringList{"1-0-1-2", "0-0-0-0"};
    five.storedAfterEdit = editedJoined;
    five.sharesStoredDoses = true;
    five.storedCounts = kZeroCounts;
    five.storedColumns = "|<null>|<null>|";
    all.insert(5, five);

    Facts six = three;
    six.shamsiDate = six.gregorianDate = "1403/1/5";
    six.categoriesRead = 0;
    six.loadedDoses = QStringList{"1-0-1-2", "0-0-0-0"};
    six.storedAfterEdit = editedJoined;
    six.storedCounts = kZeroCounts;
    six.sheetsFor25Lines = 4;
    six.doseCaption = "Dose / Timing";
    six.namesOnlyPadding = 24;
    all.insert(6, six);
    return all;
}

const Facts &factsOf(int design)
{
    static const QHash<int, Facts> all = designFacts();
    static const Facts none;
    const auto it = all.constFind(design);
    return it == all.cend() ? none : *it;
}

// One row per design in the table that has the behaviour.
template <typename Has> void designRows(Has has)
{
    QTest::addColumn<int>("design");
    for (const ui::DesignEntry *entry : DesignRegistry::entries())
        if (has(factsOf(entry->number)))
            QTest::newRow(qPrintable(entry->name)) << entry->number;
}

// The horizontal centre of `w` in `reference`'s coordinates.
int centreIn(QWidget *w, QWidget *reference)
{
    return w->mapTo(reference, QPoint(w->width() / 2, 0)).x();
}

// The first column of every row, "<null>" for a null.
QStringList storedColumn(const QString &dbPath, const QString &sql)
{
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    db::Statement s = c.prepare(sql);
    QStringList values;
    while (s.step())
        values << (s.isNull(0) ? QStringLiteral("<null>") : s.text(0));
    return values;
}

// Values typed into every box, long enough that none fits its box whole: a 40-line note for
// the boxes of several lines, one-line values past any box's width, in Latin or Pashto. Each
// note line starts with a numbered word, so a line that does not print is missed.
QMap<Field, QString> longValues(bool pashto)
{
    QMap<Field, QString> v;
    QStringList diagnosis, advice;
    for (int i = 1; i <= 40; ++i) {
        diagnosis << (pashto ? QStringLiteral("تشخیص%1 ټوخی او تبه له سهاره").arg(i, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("diag%1 cough and fever since morning").arg(i, 2, 10, QLatin1Char('0')));
        advice << (pashto ? QStringLiteral("لارښوونه%1 ډېرې اوبه وڅښئ").arg(i, 2, 10, QLatin1Char('0'))
                          : QStringLiteral("advice%1 drink plenty of water").arg(i, 2, 10, QLatin1Char('0')));
    }
    v[Field::Diagnosis] = diagnosis.join(QLatin1Char('\n'));
    v[Field::Parhez] = advice.join(QLatin1Char('\n'));
    if (pashto) {
        v[Field::PatientName] =
            QStringLiteral("عبدالرحمن محمدزی ولد حاجی عبدالغفور خان د کندهار ولایت د ارغنداب ولسوالۍ اوسېدونکی");
        v[Field::Age] = QStringLiteral("څلوېښت کاله نارینه د شکرې ناروغ له ډېرو کلونو راهیسې");
        v[Field::Complaint] = QStringLiteral("درې ورځې ټوخی تبه د سینې درد سر درد او د شپې لخوا د ساه لنډی او ستړیا");
        v[Field::Bp] = QStringLiteral("لوړ ۱۴۰/۹۰ ناست او ۱۳۵/۸۵ ولاړ");
    } else {
        v[Field::PatientName] = QStringLiteral(
            "Abdul Rahman Mohammadzai son of Haji Abdul Ghafoor Khan from Arghandab district of Kandahar");
        v[Field::Age] = QStringLiteral("Forty-five years male known diabetic since 2010 and hypertensive");
        v[Field::Complaint] = QStringLiteral(
            "Cough for three days fever chest pain headache and shortness of breath at night with tiredness");
        v[Field::Bp] = QStringLiteral("140/90 sitting and 135/85 standing after rest");
    }
    v[Field::Weight] = QStringLiteral("72.5");
    v[Field::Br] = QStringLiteral("88");
    v[Field::Rr] = QStringLiteral("18");
    v[Field::Temperature] = QStringLiteral("38.5");
    v[Field::Spo2] = QStringLiteral("96");
    return v;
}

// The words of `text`, without the marks that only steer the direction of a run.
QStringList wordsOf(const QString &text)
{
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u2066-\u2069\u202A-\u202E]")));
    // A word broken after its hyphen at a line's end ("Forty-" / "five") is one word.
    plain.replace(QRegularExpression(QStringLiteral("-[ \t]*\n[ \t]*")), QStringLiteral("-"));
    return plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Everything a sheet draws as text while its host stands as it prints, in reading order of
// the widgets: captions, values, the printed lines of every box and what continues.
QString printedText(ui::PrescriptionSheet *sheet)
{
    QStringList texts;
    for (QWidget *w : sheet->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(sheet))
            continue;
        if (auto *paper = dynamic_cast<ui::sheet::PaperText *>(w))
            texts << paper->text();
        else if (auto *field = qobject_cast<ui::sheet::SheetField *>(w))
            texts << ui::sheet::joinLines(field->printedLines());
        else if (auto *label = qobject_cast<QLabel *>(w))
            texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    }
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class TestDesignTable : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    QString m_db;
    int m_clinic = 0;

    QString home() const { return m_env.path(QStringLiteral("home")); }

    // The page of `design` as the dashboard and the lists open it, shown and loaded.
    std::unique_ptr<PrescriptionDesignScreen> open(int design, std::optional<qint64> id = std::nullopt)
    {
        std::unique_ptr<PrescriptionDesignScreen> screen(DesignRegistry::create(design, m_db, id));
        if (!screen || screen->design() != design || !test::waitLoaded(*screen))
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
    void cleanup()
    {
        prefs::clearAll();
        seams::setNow({});
        test::closeOpenDialogs();
    }

    void everyDesignHasItsFacts()
    {
        for (int design : DesignRegistry::designs())
            QVERIFY2(!factsOf(design).newTitle.isEmpty(), qPrintable(QStringLiteral("design %1").arg(design)));
    }

    // A new prescription: the header's sample values without a profile, the profile's values
    // as the design writes them; today's date in the design's style, following "is_shamsi"
    // or not; no back button, the new title; no box for a field the design does not hold,
    // no header label the design does not print; the categories only where the design reads
    // them; every control named.
    void headerValues_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<bool>("withProfile");
        for (const ui::DesignEntry *entry : DesignRegistry::entries()) {
            QTest::addRow("%s, sample values", qPrintable(entry->name)) << entry->number << false;
            QTest::addRow("%s, profile, Gregorian", qPrintable(entry->name)) << entry->number << true;
        }
    }
    void headerValues()
    {
        QFETCH(int, design);
        QFETCH(bool, withProfile);
        const Facts &facts = factsOf(design);
        if (withProfile) {
            m_db = m_env.path(QStringLiteral("profile%1.db").arg(++m_clinic));
            test::createClinic(m_db, "doctor", "secret", QStringLiteral("ډاکټر احمد"));
            prefs::setIsShamsi(false);
        }
        seams::setNow([] { return QDateTime(QDate(2024, 3, 24), QTime(10, 0)); });
        auto screen = open(design);
        QVERIFY(screen);
        seams::setNow({});

        QStringList shown;
        for (const QString &name : facts.headerLabels)
            shown << text(screen.get(), name);
        QCOMPARE(shown, withProfile ? facts.profileHeader : facts.sampleHeader);
        for (const QString &name : kHeaderLabels)
            if (!facts.headerLabels.contains(name))
                QVERIFY2(!screen->findChild<QLabel *>(name), qPrintable(name));
        QCOMPARE(text(screen.get(), facts.dateBox), withProfile ? facts.gregorianDate : facts.shamsiDate);
        QVERIFY(!screen->pageHeader()->backButton());
        QCOMPARE(screen->pageHeader()->title(), facts.newTitle);
        for (QWidget *box : screen->findChildren<QWidget *>())
            for (const QString &field : facts.noBoxFor)
                QVERIFY2(!box->objectName().contains(field), qPrintable(box->objectName()));
        const Catalogue &catalogue = screen->draft()->catalogue();
        QCOMPARE(catalogue.categories.size(), withProfile ? 0 : facts.categoriesRead);
        QCOMPARE(catalogue.medicines.size(), withProfile ? 0 : 2);
        QVERIFY2(test::controlsWithoutAccessibleName(screen.get()).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(screen.get()).join(", ")));
    }

    // What a clinic typed into its profile prints as written, markup characters and all.
    void profileTextsPrintAsWritten_data()
    {
        QTest::addColumn<int>("design");
        for (const ui::DesignEntry *entry : DesignRegistry::entries())
            QTest::addRow("%s", qPrintable(entry->name)) << entry->number;
    }
    void profileTextsPrintAsWritten()
    {
        QFETCH(int, design);
        m_db = m_env.path(QStringLiteral("markup%1.db").arg(++m_clinic));
        test::createClinic(m_db, "doctor", "secret", QStringLiteral("<i>ډاکټر احمد</i>"));
        DatabaseHelper::openDatabase(m_db).exec(
            "UPDATE doctor_profile SET name_en = '<b>Ahmad</b>', specialty_local = '<u>ماشومان</u>', "
            "phone = '<s>0700 123 456</s>', address_local = '<h1>کابل</h1>'");
        auto screen = open(design);
        QVERIFY(screen);
        const std::unique_ptr<ui::SheetHost> paper = screen->paperSheets();
        ui::PrescriptionSheet *sheet = paper->sheet(0);
        int shown = 0;
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(sheet) || label->textFormat() == Qt::RichText)
                continue; // a rich label (a medicine line) writes its values escaped
            if (label->text().contains(QLatin1String("</"))) {
                ++shown;
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
            }
        }
        // Design One prints no letterhead.
        QCOMPARE(shown > 0, screen->session()->traits().storage.readsProfile);
    }

    // Opening a saved prescription: its fields, the dose of each line as the design reads it
    // (from `frequency` or the four counts), no category where the design keeps none. Saving
    // it again stores the same row: what the sheet does not show (weight, diet advice, oxygen
    // saturation, complaint) stays, the lines are replaced in order with their counts as the
    // design splits the dose, and OK closes the page.
    void editKeepsWhatTheSheetDoesNotShow_data()
    {
        designRows([](const Facts &f) { return f.sharesEditing; });
    }
    void editKeepsWhatTheSheetDoesNotShow()
    {
        QFETCH(int, design);
        const Facts &facts = factsOf(design);
        {
            db::Connection c = DatabaseHelper::openDatabase(m_db);
            c.exec(
                "INSERT INTO prescriptions (patient_name, age, weight, visit_date, complaint, parhez, spo2) "
                "VALUES ('Zarmina', '6', '21', '1403/2/1', 'fever', 'No salt', '97');"
                "INSERT INTO prescription_items (prescription_id, medicine_name, morning, noon, afternoon, night, "
                " frequency, timing, usage_instruction) "
                "VALUES (1, 'Amoxicillin', '1', NULL, '1', '2', '2-0-2', 'بعد از غذا', 'له اوبو سره');"
                "INSERT INTO prescription_items (prescription_id, medicine_name, frequency) VALUES (1, 'Gone', NULL);");
        }
        auto screen = open(design, 1);
        QVERIFY(screen);
        QVERIFY(screen->pageHeader()->backButton());
        QCOMPARE(screen->pageHeader()->title(), facts.editTitle);
        QCOMPARE(text(screen.get(), facts.patientBox), QStringLiteral("Zarmina"));
        QCOMPARE(text(screen.get(), facts.dateBox), QStringLiteral("1403/2/1")); // not today
        if (!facts.weightBox.isEmpty())
            QCOMPARE(text(screen.get(), facts.weightBox), QStringLiteral("21"));
        QCOMPARE(screen->findChild<QWidget *>("record_complaint") != nullptr, facts.showsComplaint);
        if (facts.showsComplaint)
            QCOMPARE(text(screen.get(), "record_complaint"), QStringLiteral("fever"));

        const QList<MedicineLine> &lines = screen->draft()->lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE((QStringList{lines[0].dose, lines[1].dose}), facts.loadedDoses);
        QCOMPARE(lines[0].name2, QStringLiteral("Amoxil"));
        QCOMPARE(lines[0].category, facts.loadedCategory);
        QCOMPARE(lines[1].name2, QString()); // no longer in the catalogue
        QCOMPARE(lines[1].category, QString());
        if (facts.printsDoseLabel) {
            QWidget *printed = screen->sheetHost()->sheet(0)->rxArea()->lines().value(0);
            QVERIFY(printed);
            QCOMPARE(printed->findChild<QLabel *>("lineDose")->text(), facts.loadedDoses.first());
        }

        screen->findChild<QLineEdit *>(facts.ageBox)->setText("7");
        screen->draft()->addLine(medicine("Paracetamol", "1-1"));
        QSignalSpy closed(screen.get(), &PrescriptionDesignScreen::closed);
        QVERIFY(!test::saveAndConfirm(*screen).isEmpty());
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM prescriptions"), 1);
        QCOMPARE(storedText(m_db, "SELECT weight || '|' || parhez || '|' || spo2 || '|' || age || '|' || complaint "
                                  "FROM prescriptions WHERE id = 1"),
                 QStringLiteral("21|No salt|97|7|fever"));
        QCOMPARE(storedText(m_db, "SELECT group_concat(medicine_name || '=' || frequency || ':' || morning || noon "
                                  "|| afternoon || night || ':' || ifnull(usage_instruction, ''), ' ') "
                                  "FROM prescription_items WHERE prescription_id = 1"),
                 facts.storedAfterEdit);
    }

    // A new prescription: each dose stored as typed in `frequency` and split into the four
    // counts with the design's defaults when it has fewer than four parts; the held fields
    // left empty are stored empty, the others stay null. The form is cleared for the next
    // patient and keeps its date.
    void storedDoses_data()
    {
        designRows([](const Facts &f) { return f.sharesStoredDoses; });
    }
    void storedDoses()
    {
        QFETCH(int, design);
        const Facts &facts = factsOf(design);
        auto screen = open(design);
        QVERIFY(screen);
        auto *name = screen->findChild<QLineEdit *>(facts.patientBox);
        name->setText("Wali");
        for (const QString &dose : kDoses)
            screen->draft()->addLine(medicine("Amoxicillin", dose));
        const QString date = text(screen.get(), facts.dateBox);
        QVERIFY(!date.isEmpty());
        QVERIFY(!test::saveAndConfirm(*screen).isEmpty());

        QCOMPARE(storedColumn(m_db, "SELECT frequency FROM prescription_items ORDER BY rowid"), kDoses);
        QCOMPARE(storedColumn(m_db, "SELECT morning || '|' || noon || '|' || afternoon || '|' || night "
                                    "FROM prescription_items ORDER BY rowid"),
                 facts.storedCounts);
        QCOMPARE(storedText(m_db, "SELECT patient_name || ':' || ifnull(weight, '<null>') || '|' "
                                  "|| ifnull(parhez, '<null>') || '|' || ifnull(spo2, '<null>') || '|' "
                                  "|| ifnull(complaint, '<null>') FROM prescriptions"),
                 "Wali:" + facts.storedColumns);
        QVERIFY(screen->draft()->lines().isEmpty());
        QVERIFY(name->text().isEmpty());
        QCOMPARE(text(screen.get(), facts.dateBox), date);
    }

    // The patient line gives its boxes room by need: a long value (the date in both calendars,
    // a long name in Latin or local letters) prints whole at its size while another box has
    // room to spare.
    void patientLineRoomByNeed_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("date");
        for (const ui::DesignEntry *entry : DesignRegistry::entries()) {
            if (factsOf(entry->number).patientLineBoxes.isEmpty())
                continue;
            const QByteArray nameBytes = entry->name.toUtf8();
            const char *design = nameBytes.constData();
            QTest::addRow("%s, date of both calendars", design) << entry->number << "Wali Khan Ahmadzai"
                                                                << "34"
                                                                << "1403/12/29 (2025-3-19)";
            QTest::addRow("%s, date alone", design) << entry->number << ""
                                                    << ""
                                                    << "1403/12/29 (2025-3-19)";
            QTest::addRow("%s, long name", design) << entry->number << "Abdul Rahman Wardak"
                                                   << "34/M"
                                                   << "1403/12/29";
            QTest::addRow("%s, long local name", design) << entry->number << "عبدالرحمن محمدزی ولد حاجی عبدالغفور"
                                                         << "34/M"
                                                         << "1403-1-5";
            // Names too long to share the line with the others take a line of their own.
            QTest::addRow("%s, 60-letter name", design)
                << entry->number << "Mohammad Abdul Rahman Ahmadzai Khan son of Haji Ghulam Nabi"
                << "34 years, male"
                << "1403/12/29 (2025-3-19)";
            QTest::addRow("%s, long Pashto name", design)
                << entry->number << "ښاغلی محمد ولي خان احمدزی د کندهار ښار اوسېدونکی"
                << "۴۵ کاله، نارینه"
                << "1403/12/29 (2025-3-19)";
        }
    }
    void patientLineRoomByNeed()
    {
        QFETCH(int, design);
        QFETCH(QString, name);
        QFETCH(QString, age);
        QFETCH(QString, date);
        const Facts &facts = factsOf(design);
        auto screen = open(design);
        QVERIFY(screen);
        screen->draft()->setField(Field::VisitDate, date);
        screen->draft()->setField(Field::PatientName, name);
        screen->draft()->setField(Field::Age, age);
        screen->draft()->setField(Field::Weight, "72");
        QCoreApplication::processEvents();
        for (const QString &column : facts.patientLineBoxes) {
            auto *box = screen->sheetHost()->sheet(0)->findChild<ui::sheet::SheetField *>(column);
            QVERIFY2(box, qPrintable(column));
            QCOMPARE(box->shownText(), box->text());
            QVERIFY2(box->shownFont().pixelSize() == facts.patientLinePixelSize,
                     qPrintable(QStringLiteral("%1 at %2 px").arg(column).arg(box->shownFont().pixelSize())));
        }
    }

    // Twenty-five lines keep their natural height; what does not fit continues on further
    // sheets that repeat the letterhead, the patient line and the footer, continue the
    // numbering, keep the Rx table's head and leave the left column empty; the add control
    // follows the last line. The PDF has one exact A4 page per sheet, each holding the
    // lossless capture of the captured region at three device pixels per pixel. Saved and
    // cleared, one sheet is left.
    void longListsContinueOnFurtherSheets_data()
    {
        designRows([](const Facts &f) { return f.sheetsFor25Lines > 0; });
    }
    void longListsContinueOnFurtherSheets()
    {
        QFETCH(int, design);
        const Facts &facts = factsOf(design);
        auto screen = open(design);
        QVERIFY(screen);
        screen->findChild<QLineEdit *>(facts.patientBox)->setText("Wali Khan");
        for (int i = 0; i < 25; ++i) {
            MedicineLine line =
                medicine(i % 5 == 0 ? QStringLiteral("Amoxicillin and clavulanic acid extended release %1").arg(i)
                                    : QStringLiteral("Medicine %1").arg(i),
                         QStringLiteral("%1-0-1-1").arg(i % 12), QStringLiteral("Antibiotics"));
            line.qty = QString::number(i + 5);
            line.instruction = QStringLiteral("له اوبو سره وخورئ");
            screen->draft()->addLine(line);
        }
        ui::SheetHost *host = screen->sheetHost();
        QTRY_COMPARE(host->sheetCount(), facts.sheetsFor25Lines);

        int numbered = 0;
        for (int page = 0; page < host->sheetCount(); ++page) {
            ui::PrescriptionSheet *sheet = host->sheet(page);
            ui::sheet::RxArea *rx = sheet->rxArea();
            QList<QLabel *> heads;
            if (!facts.doseCaption.isEmpty()) {
                heads = sheet->findChild<QWidget *>("rxHead")->findChildren<QLabel *>();
                QCOMPARE(heads.at(2)->text(), QStringLiteral("Qty"));
                QCOMPARE(heads.at(3)->text(), facts.doseCaption);
            }
            const QList<QWidget *> lines = rx->lines();
            QVERIFY(!lines.isEmpty());
            QRect previous;
            for (QWidget *line : lines) {
                const QRect r(line->mapTo(rx, QPoint(0, 0)), line->size());
                QVERIFY2(rx->rect().contains(r), qPrintable(QStringLiteral("page %1").arg(page)));
                QVERIFY(r.height() >= line->minimumSizeHint().height());
                QVERIFY(!previous.isValid() || previous.bottom() < r.top());
                previous = r;
                auto *names = line->findChild<QLabel *>("lineNames");
                ++numbered;
                if (facts.numberLabel) {
                    // The number box keeps its width, so every line's text starts alike.
                    auto *number = line->findChild<QLabel *>("lineNumber");
                    QCOMPARE(number->text(), QStringLiteral("%1. ").arg(numbered));
                    QCOMPARE(number->width(), lines.first()->findChild<QLabel *>("lineNumber")->width());
                } else {
                    QVERIFY(names->text().contains(QStringLiteral(">%1. <").arg(numbered)));
                }
                if (facts.namesOnlyPadding > 0) {
                    // No room left empty under a wrapped name: the line is as tall as its text
                    // (the names, and the instruction under them where it stands in their cell).
                    int text = names->heightForWidth(names->width());
                    auto *usage = line->findChild<QLabel *>("lineUsage");
                    if (usage && usage->parentWidget() == names->parentWidget())
                        text += usage->heightForWidth(usage->width()) + names->parentWidget()->layout()->spacing();
                    QVERIFY2(line->height() - facts.namesOnlyPadding - text <= 16,
                             qPrintable(QStringLiteral("line %1").arg(numbered)));
                }
                if (heads.isEmpty()) {
                    // Nothing inside a line overlaps: the time boxes sit right of the names.
                    const auto boxes = line->findChildren<QWidget *>("timeBox");
                    QCOMPARE(boxes.size(), 4);
                    for (QWidget *box : boxes)
                        QVERIFY(names->mapTo(line, QPoint(names->width(), 0)).x()
                                <= box->mapTo(line, QPoint(0, 0)).x());
                } else {
                    // Quantity and dose stand under their heads.
                    QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineQty"), sheet) - centreIn(heads.at(2), sheet))
                            <= 1);
                    QVERIFY(qAbs(centreIn(line->findChild<QLabel *>("lineDose"), sheet) - centreIn(heads.at(3), sheet))
                            <= 1);
                }
            }
            QCOMPARE(rx->addControl()->isVisibleTo(sheet), page == host->sheetCount() - 1);
            QCOMPARE(sheet->findChild<QLineEdit *>(facts.patientBox)->text(), QStringLiteral("Wali Khan"));
            for (const auto &[label, shown] : facts.repeatedLabels)
                QCOMPARE(sheet->findChild<QLabel *>(label)->text(), shown);
            QCOMPARE(sheet->findChild<QWidget *>("record_bp") != nullptr, page == 0);
            QCOMPARE(sheet->findChild<QWidget *>("record_diagnosis") != nullptr, page == 0);
            // The page mark covers no text of the sheet (the footer's address, say).
            QWidget *mark = sheet->findChild<QWidget *>("pageMark", Qt::FindDirectChildrenOnly);
            QVERIFY(mark && mark->isVisibleTo(sheet));
            const QRect markRect = mark->geometry();
            for (QLabel *label : sheet->findChildren<QLabel *>()) {
                if (!label->isVisibleTo(sheet) || label->text().isEmpty())
                    continue;
                const QRect r(label->mapTo(sheet, QPoint(0, 0)), label->size());
                QVERIFY2(!markRect.intersects(r), qPrintable(QStringLiteral("page %1: the mark covers %2 \"%3\"")
                                                                 .arg(page)
                                                                 .arg(label->objectName(), label->text())));
            }
        }
        QCOMPARE(numbered, 25);

        // On paper, without the add control, the lines may need fewer sheets than on screen:
        // one PDF page per sheet laid out for paper, still more than one.
        const int sheets = screen->paperSheets()->sheetCount();
        QVERIFY(sheets >= 2 && sheets <= host->sheetCount());
        const PrintedPages printed = screen->capturePages();
        QCOMPARE(printed.count(), sheets);
        for (int page = 0; page < sheets; ++page)
            QCOMPARE(printed.paper.pageSize(page), facts.pageSize);
        const QString saved = test::saveAndConfirm(*screen);
        const test::PdfFacts pdf = test::readPdfFacts(saved);
        QVERIFY(pdf.valid);
        QCOMPARE(pdf.pageCount, sheets);
        QCOMPARE(pdf.mediaBoxes, QList<QByteArray>(sheets, "0 0 595.2756 841.8898"));
        // Pages of text; the letterhead's pictures kept without loss.
        QVERIFY(pdf.drawsText);
        QVERIFY(!pdf.hasJpeg);
        READ_PDF_TEXT(text, saved, false);
        const QString words = text.simplified();
        QVERIFY2(words.contains(QStringLiteral("Wali Khan")), qPrintable(words));
        for (int i = 0; i < 25; ++i)
            if (i % 5 != 0)
                QVERIFY2(words.contains(QStringLiteral("Medicine %1").arg(i)), qPrintable(QString::number(i)));
        QTRY_COMPARE(host->sheetCount(), 1);
    }

    // Paper holds every word typed. A 40-line note, long one-line values (Latin and Pashto)
    // and 30 medicines: while the sheets stand as they print, every box of several lines shows
    // its text from its first line, and every word of every box of the first sheet and every
    // medicine is drawn on some sheet; every sheet says "Page n of N" (the continuation sheets
    // after the patient's name and the date) in the interface's language; the capture for the
    // PDF has one page per sheet, and the screen is back as it was afterwards.
    void paperHoldsEveryWord_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("language");
        for (const ui::DesignEntry *entry : DesignRegistry::entries())
            for (const QString &language : {QStringLiteral("en"), QStringLiteral("ps")})
                QTest::newRow(qPrintable(entry->name + QLatin1Char('/') + language)) << entry->number << language;
    }
    void paperHoldsEveryWord()
    {
        QFETCH(int, design);
        QFETCH(QString, language);
        i18n::setLanguage(language, false);
        auto restore = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        auto screen = open(design);
        QVERIFY(screen);
        ui::PrescriptionDraft *workflow = screen->draft();
        const QMap<Field, QString> values = longValues(language != QLatin1String("en"));
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            workflow->setField(it.key(), it.value());
        QStringList medicines;
        for (int i = 1; i <= 30; ++i) {
            medicines << QStringLiteral("Drug%1x").arg(i, 2, 10, QLatin1Char('0'));
            workflow->addLine(medicine(medicines.last(), QStringLiteral("1-0-1"), QStringLiteral("Antibiotics")));
        }
        QTest::qWait(50);

        // The sheets the save prints, laid out for paper from the draft.
        const std::unique_ptr<ui::SheetHost> printed = screen->paperSheets();
        ui::SheetHost *host = printed.get();
        const int screenSheets = host->sheetCount();

        // The values the first sheet's boxes show; the 40-line note among them.
        ui::PrescriptionSheet *first = host->sheet(0);
        QStringList shown;
        for (QLineEdit *box : first->findChildren<QLineEdit *>())
            if (box->isVisibleTo(first) && !box->text().isEmpty())
                shown << box->text();
        QList<QPlainTextEdit *> notes;
        for (QPlainTextEdit *box : first->findChildren<QPlainTextEdit *>())
            if (box->isVisibleTo(first) && !box->toPlainText().isEmpty()) {
                shown << box->toPlainText();
                notes << box;
            }
        QVERIFY(!notes.isEmpty());
        QVERIFY(shown.contains(values.value(Field::PatientName)));

        int pages = 0;
        {
            ui::SheetHost::PaperView paper(host);
            pages = host->sheetCount();
            QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
            // From the first line: the printed part of each note starts with the note.
            for (QPlainTextEdit *note : std::as_const(notes)) {
                auto *part = note->findChild<ui::sheet::PaperText *>();
                QVERIFY2(part, qPrintable(note->objectName()));
                QVERIFY2(!part->lines().isEmpty() && !part->lines().first().text.isEmpty(),
                         qPrintable(note->objectName()));
                QVERIFY2(note->toPlainText().startsWith(part->lines().first().text), qPrintable(part->text()));
            }
            QStringList printedWords;
            QString allText;
            for (int page = 0; page < pages; ++page) {
                const QString text = printedText(host->sheet(page));
                allText += text + QLatin1Char('\n');
                printedWords += wordsOf(text);
                // What a box could not hold continues at a size that reads on paper, not at the
                // floor a one-line box shrinks its value to.
                for (ui::sheet::PaperText *continued :
                     host->sheet(page)->findChildren<ui::sheet::PaperText *>(QStringLiteral("continuedText")))
                    QVERIFY2(QFontInfo(continued->font()).pixelSize() >= 11,
                             qPrintable(QStringLiteral("page %1: %2 px \"%3\"")
                                            .arg(page + 1)
                                            .arg(QFontInfo(continued->font()).pixelSize())
                                            .arg(continued->lines().value(0).text.left(40))));
                const QString mark = host->pageMarkText(page);
                QVERIFY2(mark.contains(i18n::tr("sheet_page_of").arg(page + 1).arg(pages)), qPrintable(mark));
                if (page > 0) {
                    QVERIFY2(mark.contains(values.value(Field::PatientName)), qPrintable(mark));
                    QVERIFY2(mark.contains(workflow->field(Field::VisitDate)), qPrintable(mark));
                }
            }
            const QSet<QString> printedSet(printedWords.cbegin(), printedWords.cend());
            for (const QString &value : std::as_const(shown))
                for (const QString &word : wordsOf(value))
                    QVERIFY2(printedSet.contains(word),
                             qPrintable(QStringLiteral("\"%1\" of \"%2\"").arg(word, value.left(60))));
            for (const QString &name : std::as_const(medicines))
                QVERIFY2(allText.contains(name), qPrintable(name));
        }
        // The PDF's pages are the sheets as they print; the screen is back to its own sheets.
        QCOMPARE(screen->capturePages().count(), pages);
        QCOMPARE(host->sheetCount(), screenSheets);
        for (ui::sheet::PaperText *paper : host->findChildren<ui::sheet::PaperText *>())
            QVERIFY(!paper->isVisibleTo(host));
    }
};

QTEST_MAIN(TestDesignTable)
#include "test_design_table.moc"
