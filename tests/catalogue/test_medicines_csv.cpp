// The medicines CSV: export and import, directly and through the medicines screen.
#include "data/medicines_csv.h"
#include "catalogue/medicines_screen.h"
#include "core/log.h"
#include "core/translations.h"
#include "data/sqlite_connection.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace kavoru;
using Outcome = catalogue::ImportOutcome;

// addColumn and QFETCH pass each cell of the data table through QVariant, which needs this
// declaration to carry the enum.
Q_DECLARE_METATYPE(Outcome::Kind)

class TestMedicinesCsv : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Built once in initTestCase and only copied after that, so no test sees another test's rows.
    QString m_template;
    // The clinic of the running test. medicines(), categories() and screen() all use it, so
    // freshClinic() has to be called before any of them.
    QString m_db;
    // Shared by clinics and CSV files and not reset between tests, so each name is new: on a new
    // object the first import row gets clinic1.db and file2.csv.
    int m_files = 0;

    // Points m_db to a new copy of the template and runs the optional SQL on it, which may hold
    // several statements separated by semicolons.
    QString freshClinic(const char *sql = nullptr)
    {
        m_db = m_env.path(QStringLiteral("clinic%1.db").arg(++m_files));
        // QFile::copy does not overwrite, so it depends on the number being new. Without a
        // database every later check would be meaningless, hence the abort instead of a mere
        // failure.
        if (!QFile::copy(m_template, m_db))
            qFatal("cannot copy the clinic template");
        if (sql) {
            // The connection lives only in this block and is gone before the code under test opens
            // the same file.
            db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
            c.exec(QString::fromUtf8(sql));
        }
        return m_db;
    }

    QString file(const QByteArray &bytes)
    {
        const QString path = m_env.path(QStringLiteral("file%1.csv").arg(++m_files));
        test::writeFile(path, bytes);
        return path;
    }

    // "name_1|name_2|category name" per medicine in id order (NULL shown as "∅").
    QStringList medicines()
    {
        QStringList rows;
        // Reads over a connection of its own, opened on each call, so the result is what was
        // really committed to the file and not what a screen holds in memory.
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        // The LEFT JOIN keeps medicines whose category is NULL or no longer exists; an inner join
        // would drop them and the row counts would be wrong.
        db::Statement q = c.prepare(QStringLiteral(
            "SELECT m.name_1, m.name_2, c.name FROM medicines m LEFT JOIN categories c ON c.id = m.category_id "
            "ORDER BY m.id"));
        while (q.step()) {
            QStringList fields;
            // NULL and the empty string must stay apart here: a blank second name gives
            // "Zinc||Antibiotics", while a medicine without a category gives "Iron|Fe|∅".
            for (int i = 0; i < 3; ++i)
                fields << (q.isNull(i) ? QStringLiteral("∅") : q.text(i));
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Names in id order, which shows the order of creation as well, so the tests can tell an old
    // category from one that the import added.
    QStringList categories()
    {
        QStringList names;
        db::Connection c = db::Connection::open(m_db, db::Connection::Mode::OpenExisting);
        db::Statement q = c.prepare(QStringLiteral("SELECT name FROM categories ORDER BY id"));
        while (q.step())
            names << q.text(0);
        return names;
    }

    // Shows the screen on the current clinic. It may still be loading when this returns, so
    // callers wait for isLoading() to end or for the expected ids before they press a button.
    std::unique_ptr<ui::MedicinesScreen> screen()
    {
        auto s = std::make_unique<ui::MedicinesScreen>(m_db);
        s->resize(1000, 700);
        s->show();
        if (!QTest::qWaitForWindowExposed(s.get()))
            qWarning("not exposed");
        return s;
    }

    // A copy of what the dialog showed, which stays valid after the dialog is closed.
    struct Message {
        // This field, not kind, tells whether a dialog came up at all, since kind starts out as
        // Info.
        bool shown = false;
        ui::MessageDialog::Kind kind = ui::MessageDialog::Kind::Info;
        QString title;
        QString text;
    };

    // Clicks a header button and returns the message that follows (closing it).
    Message messageAfter(ui::MedicinesScreen *s, const char *button)
    {
        // The button is looked up by object name. The click opens a file dialog, so its answer
        // must be queued before this method is called.
        s->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        ui::MessageDialog *message = nullptr;
        // The message may come some time after the click, so the event loop runs until it is
        // found. The lambda stores the pointer and tests it in one go; on timeout the default
        // Message with shown = false is returned.
        if (!QTest::qWaitFor(
                [&] { return (message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))); }))
            return {};
        // Everything is read before the click below, because the dialog may be gone afterwards.
        const Message result{true, message->kind(), message->titleText(), message->messageText()};
        message->button()->click();
        // Waits until the dialog has disappeared; otherwise the next call could find this old one
        // and return its text as the new result.
        if (!QTest::qWaitFor([] { return !test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")); }))
            qWarning("the message stayed open");
        return result;
    }

private slots:
    void initTestCase()
    {
        test::initUiTests();
        m_template = test::createClinic(m_env.path(QStringLiteral("template.db")), QStringLiteral("doctor"),
                                        QStringLiteral("pw"));
    }
    // Qt Test runs this after every test function and every data row, so an answer or request left
    // over from one test cannot reach the next.
    void cleanup() { ui::filedialogs::clearTestState(); }

    void import_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Outcome::Kind>("kind");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QStringList>("medicines");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("skipped"); // "line reason", reason: fields N/M, quote, name
        // The one category that import() inserts before each row; rows that expect it unchanged
        // prove that the import added none.
        const QStringList untouched{"Antibiotics"};
        const QStringList none;
        const QByteArray header = "name_1,name_2,category_name\r\n";
        QTest::newRow("empty file") << QByteArray() << Outcome::Kind::EmptyFile << 0 << QStringList() << untouched
                                    << none;
        QTest::newRow("header only") << QByteArray("name_1,name_2,category_name") << Outcome::Kind::EmptyFile << 0
                                     << QStringList() << untouched << none;
        // Mixes CRLF, LF and lone CR. There is not even a header here, yet the outcome is
        // EmptyFile and not WrongHeader.
        QTest::newRow("blank lines only")
            << QByteArray("\r\n\n\r\r\n") << Outcome::Kind::EmptyFile << 0 << QStringList() << untouched << none;
        // Rows whose fields are all empty count as blank: they are neither imported nor reported,
        // even the last one, which has only two fields.
        QTest::newRow("header and empty rows")
            << header + "\r\n,,\r\n\"\",\"\"" << Outcome::Kind::EmptyFile << 0 << QStringList() << untouched << none;
        // The byte 0xFF cannot occur anywhere in UTF-8.
        QTest::newRow("invalid UTF-8") << header + "Amox\xff,x,y" << Outcome::Kind::Failed << 0 << QStringList()
                                       << untouched << none;
        // 0xE9 is "é" in Latin-1, but in UTF-8 it begins a three-byte sequence, and the comma
        // after it is no continuation byte. The file is refused instead of being read with wrong
        // letters.
        QTest::newRow("Latin-1 text") << header + "Caf\xe9,x,y" << Outcome::Kind::Failed << 0 << QStringList()
                                      << untouched << none;
        QTest::newRow("short rows skipped, long rows cut")
            << header + "A,B\r\nC,D,E,F\r\nG" << Outcome::Kind::Imported << 1 << QStringList{"C|D|E"}
            << QStringList{"Antibiotics", "E"} << QStringList{"2 fields 2/3", "4 fields 1/3"};
        // Delimiters and line feeds inside quotes belong to the text, and a doubled quote stands
        // for one. "Anti\nbiotics" becomes a second category, while the Pashto row reuses the
        // existing one.
        QTest::newRow("commas, quotes, line breaks, Pashto")
            << header + "\"Amox, 500\",\"Tab \"\"Forte\"\"\",\"Anti\nbiotics\"\r\n"
                   + QStringLiteral("پاراسیټامول,د سر درد,Antibiotics").toUtf8()
            << Outcome::Kind::Imported << 2
            << QStringList{"Amox, 500|Tab \"Forte\"|Anti\nbiotics", QStringLiteral("پاراسیټامول|د سر درد|Antibiotics")}
            << QStringList{"Antibiotics", "Anti\nbiotics"} << none;
        // Names are matched exactly: "antibiotics" is added after the existing "Antibiotics", and
        // the second row still finds the old one.
        QTest::newRow("category differing in case is new")
            << header + "X,,antibiotics\r\nY,,Antibiotics" << Outcome::Kind::Imported << 2
            << QStringList{"X||antibiotics", "Y||Antibiotics"} << QStringList{"Antibiotics", "antibiotics"} << none;
        QTest::newRow("category-only rows create it once")
            << header + ",,Vitamins\r\n  ,x,Vitamins\r\nZinc,,Vitamins" << Outcome::Kind::Imported << 1
            << QStringList{"Zinc||Vitamins"} << QStringList{"Antibiotics", "Vitamins"}
            << QStringList{"2 name", "3 name"};
        // Blanks are cut off inside quotes too. An empty second name is stored as an empty string,
        // but an empty category means no category, so it reads back as "∅" and no nameless
        // category appears.
        QTest::newRow("fields trimmed, empty second name is text")
            << header + "  Zinc  ,   ,  Antibiotics  \r\nIron, Fe ,\"  \"" << Outcome::Kind::Imported << 2
            << QStringList{"Zinc||Antibiotics", "Iron|Fe|∅"} << untouched << none;
        // The byte order mark must come off before the header is compared, or the first column
        // would not match name_1. With the semicolon as delimiter, the comma in "A,1" is plain
        // text.
        QTest::newRow("semicolons and BOM")
            << QByteArray("\xEF\xBB\xBFname_1;name_2;category_name\r\nA,1;B;Antibiotics") << Outcome::Kind::Imported
            << 1 << QStringList{"A,1|B|Antibiotics"} << untouched << none;
        // As spreadsheets in semicolon locales write it: commas in the texts, unquoted, in every
        // row -- enough for the comma to win a count of delimiters.
        QTest::newRow("semicolons, texts with commas")
            << QByteArray("name_1;name_2;category_name\r\nAmox, 500;Amoxil, caps, 10;Anti, biotics\r\n"
                          "Ibu, 400;Brufen, tab, 20;Pain, fever\r\nZinc, 20;Zn, syrup, 60 ml;Anti, biotics")
            << Outcome::Kind::Imported << 3
            << QStringList{"Amox, 500|Amoxil, caps, 10|Anti, biotics", "Ibu, 400|Brufen, tab, 20|Pain, fever",
                           "Zinc, 20|Zn, syrup, 60 ml|Anti, biotics"}
            << QStringList{"Antibiotics", "Anti, biotics", "Pain, fever"} << none;
        // The mirror case: the first data row has five semicolons and only two commas, but the
        // header can be split into the three columns by the comma alone.
        QTest::newRow("commas, texts with semicolons")
            << QByteArray("name_1,name_2,category_name\nORS;Na;K;Cl,Salts;sugar,Fluids;oral\nB;1;2,C;2;3,Fluids;oral")
            << Outcome::Kind::Imported << 2
            << QStringList{"ORS;Na;K;Cl|Salts;sugar|Fluids;oral", "B;1;2|C;2;3|Fluids;oral"}
            << QStringList{"Antibiotics", "Fluids;oral"} << none;
        QTest::newRow("unclosed quote costs its line only")
            << header + "A,a,X\r\nB,b,X\r\n\"C,c,X\r\nD,d,X\r\nE,e,X" << Outcome::Kind::Imported << 4
            << QStringList{"A|a|X", "B|b|X", "D|d|X", "E|e|X"} << QStringList{"Antibiotics", "X"}
            << QStringList{"4 quote"};
        // The quote opened on line 3 is closed by nothing of its own: the quoted field of line 4
        // opens a field of line 4, which is read on its own.
        QTest::newRow("unclosed quote before a quoted field")
            << header + "A,a,X\r\n\"B,b,X\r\nIbu,\"Flu, mild\",X\r\nD,d,X" << Outcome::Kind::Imported << 3
            << QStringList{"A|a|X", "Ibu|Flu, mild|X", "D|d|X"} << QStringList{"Antibiotics", "X"}
            << QStringList{"3 quote"};
        QTest::newRow("unclosed quote before a line that starts quoted")
            << header + "\"B,b,X\r\n\"Ibu\",x,X" << Outcome::Kind::Imported << 1 << QStringList{"Ibu|x|X"}
            << QStringList{"Antibiotics", "X"} << QStringList{"2 quote"};
        // Closed on the next line, but the record it makes is short of a field: the quote's line
        // is the broken one, the next line a record of its own.
        QTest::newRow("quote closed a line later, record too short")
            << header + "\"B,b\r\nC,c\",X\r\nD,d,X" << Outcome::Kind::Imported << 2 << QStringList{"C|c\"|X", "D|d|X"}
            << QStringList{"Antibiotics", "X"} << QStringList{"2 quote"};
        // In contrast to the row above, these quotes close and the record has its three fields, so
        // the breaks are accepted as text and the CRLF is kept as it is.
        QTest::newRow("line breaks inside quoted fields with all fields")
            << header + "\"B\r\nb\",\"say \"\"hi\"\"\r\nthen\",X\r\nD,d,X" << Outcome::Kind::Imported << 2
            << QStringList{"B\r\nb|say \"hi\"\r\nthen|X", "D|d|X"} << QStringList{"Antibiotics", "X"} << none;
        // The export's guard against formulas comes off; other apostrophes stay.
        QTest::newRow("formula guards taken off")
            << header + "'=1+1,'-5,'@x\r\n'+93,'s Gravenhage,''=y\r\n\"'\tTab\",-1,'" << Outcome::Kind::Imported << 3
            << QStringList{"=1+1|-5|@x", "+93|'s Gravenhage|'=y", "Tab|-1|'"}
            << QStringList{"Antibiotics", "@x", "'=y", "'"} << none;
        QTest::newRow("no usable row is not a success")
            << header + "A\r\n,,\r\n\"B,x,y\r\n ,x,Antibiotics" << Outcome::Kind::NoUsableRow << 0 << QStringList()
            << untouched << QStringList{"2 fields 1/3", "4 quote", "5 name"};
        // The first line names the delimiter and is not data; the header is then expected on the
        // second line. "A|1" shows that the bar is ordinary text.
        QTest::newRow("sep= line") << QByteArray("sep=;\nname_1;name_2;category_name\nA|1;B;C")
                                   << Outcome::Kind::Imported << 1 << QStringList{"A|1|B|C"}
                                   << QStringList{"Antibiotics", "C"} << none;
        // Without this refusal the first medicine would be taken for the header and lost without
        // notice.
        QTest::newRow("header that fits nothing is refused")
            << QByteArray("Amox,Amoxil,Antibiotics\r\nIbu,,") << Outcome::Kind::WrongHeader << 0 << QStringList()
            << untouched << none;
        // The sep= line is binding: the comma would fit the header, but it is not tried once the
        // semicolon has been named.
        QTest::newRow("sep= line whose delimiter does not fit")
            << QByteArray("sep=;\nname_1,name_2,category_name\nA,B,C") << Outcome::Kind::WrongHeader << 0
            << QStringList() << untouched << none;
        // A single CR ends a line as well, and the one at the end of the file adds neither a
        // medicine nor a skipped line.
        QTest::newRow("lone CR breaks") << QByteArray("name_1,name_2,category_name\rA,B,C\rD,E,C\r")
                                        << Outcome::Kind::Imported << 2 << QStringList{"A|B|C", "D|E|C"}
                                        << QStringList{"Antibiotics", "C"} << none;
    }
    // Runs once for each row of import_data, each time on a new clinic that holds only the
    // category Antibiotics.
    void import()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Outcome::Kind, kind);
        QFETCH(int, imported);
        QFETCH(QStringList, medicines);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, skipped);
        freshClinic("INSERT INTO categories (name) VALUES ('Antibiotics')");
        const Outcome outcome = catalogue::importMedicinesCsv(m_db, file(bytes));
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.imported, imported);
        // Both rows of the table that expect Failed contain bad UTF-8, so the reason can be
        // checked here. A row that fails for another reason would not fit this check.
        if (kind == Outcome::Kind::Failed) {
            QVERIFY(outcome.failure.details.contains(QStringLiteral("UTF-8")));
            QCOMPARE(outcome.failure.cause, FailureCause::FileFormat);
        }
        // The skipped lines are turned into short texts such as "4 fields 1/3", so that one
        // comparison covers number, reason, counts and order.
        QStringList skippedLines;
        for (const SkippedLine &line : outcome.skipped) {
            switch (line.reason) {
            case SkippedLine::Reason::TooFewFields:
                skippedLines << QStringLiteral("%1 fields %2/%3").arg(line.line).arg(line.fields).arg(line.expected);
                break;
            case SkippedLine::Reason::UnclosedQuote:
                skippedLines << QStringLiteral("%1 quote").arg(line.line);
                break;
            case SkippedLine::Reason::NoName:
                skippedLines << QStringLiteral("%1 name").arg(line.line);
                break;
            }
        }
        QCOMPARE(skippedLines, skipped);
        // QFETCH has declared local variables named medicines and categories, which hide the
        // methods; this-> reaches the methods.
        QCOMPARE(this->medicines(), medicines);
        QCOMPARE(this->categories(), categories);
    }

    void unreadableFile()
    {
        freshClinic();
        Outcome outcome = catalogue::importMedicinesCsv(m_db, m_env.path(QStringLiteral("missing.csv")));
        QCOMPARE(outcome.kind, Outcome::Kind::Failed);
        QVERIFY(!outcome.failure.details.isEmpty());
        QCOMPARE(outcome.failure.cause, FailureCause::FileAccess);
        // A folder exists under its path but cannot be read as a file, which is a different
        // failure from a missing path.
        QDir(m_env.root()).mkdir(QStringLiteral("folder.csv"));
        outcome = catalogue::importMedicinesCsv(m_db, m_env.path(QStringLiteral("folder.csv")));
        QCOMPARE(outcome.kind, Outcome::Kind::Failed);
        QVERIFY(medicines().isEmpty());
    }

    // One transaction, but a failing row keeps the rows before it.
    void failingRowKeepsEarlierRows()
    {
        // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the
        // rows before it can still be committed. Its text becomes the error message checked below.
        freshClinic("CREATE TRIGGER refuse BEFORE INSERT ON medicines WHEN NEW.name_1 = 'boom' "
                    "BEGIN SELECT RAISE(ABORT, 'boom refused'); END;");
        // A and B are stored, "boom" is refused and C is not reached, which is why category Z does
        // not appear below.
        const QString path = file("name_1,name_2,category_name\r\nA,,X\r\nB,,\r\nboom,,Y\r\nC,,Z");
        const Outcome outcome = catalogue::importMedicinesCsv(m_db, path);
        QCOMPARE(outcome.kind, Outcome::Kind::Failed);
        QCOMPARE(outcome.failure.details, QStringLiteral("boom refused"));
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(medicines(), (QStringList{"A||X", "B||∅"}));
        QCOMPARE(categories(), (QStringList{"X", "Y"})); // the failing row's category was made first

        auto s = screen();
        QTRY_VERIFY(!s->isLoading());
        ui::filedialogs::queueAnswer(path);
        const auto message = messageAfter(s.get(), "importButton");
        QVERIFY(message.shown);
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Error);
        QCOMPARE(message.title, i18n::tr("error_title"));
        // The rows stored before the failing one are kept, and the message says how many.
        QCOMPARE(message.text, i18n::tr("import_error_msg") + QStringLiteral(": ")
                                   + test::failureText(FailureCause::Unexpected, QStringLiteral("boom refused"))
                                   + QStringLiteral("\n") + i18n::tr("import_success_msg") + QStringLiteral(" (2)"));
        // Two rows from the direct import and the same two again through the screen: the import
        // does not look for duplicates.
        QCOMPARE(medicines().size(), 4);
    }

    void exportWritesTheCatalogue()
    {
        // Medicines 4 and 5 belong to "Gone", which is deleted last, so they must be exported with
        // an empty category field.
        freshClinic("INSERT INTO categories (name) VALUES ('Antibiotics'), ('Gone'), ('Pain, fever');"
                    "INSERT INTO medicines (name_1, name_2, category_id) VALUES "
                    "('Amoxicillin', 'Amoxil', 1), (' Zinc', NULL, NULL), ('Tab \"Forte\"', 'a\nb', 3), "
                    "(NULL, '', 2), ('Paracetamol', 'Panadol ', 2);"
                    "DELETE FROM categories WHERE id = 2;");
        auto s = screen();
        QTRY_VERIFY(!s->isLoading());
        const QString target = m_env.path(QStringLiteral("out/medicines.csv"));
        QDir().mkpath(m_env.path(QStringLiteral("out")));
        // An existing file must be replaced as a whole; the comparison of all bytes below would
        // show any remainder.
        test::writeFile(target, "old content that is replaced");
        ui::filedialogs::queueAnswer(target);
        const auto message = messageAfter(s.get(), "exportButton");
        QVERIFY(message.shown);
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Info);
        QCOMPARE(message.title, i18n::tr("success_title"));
        QCOMPARE(message.text, i18n::tr("export_success_msg") + QLatin1Char('\n') + target);
        const QList<ui::filedialogs::Request> requests = ui::filedialogs::takeRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].kind, ui::filedialogs::Request::Kind::Save);
        QCOMPARE(requests[0].title, i18n::tr("export_dialog_title"));
        QCOMPARE(requests[0].suggestedName, QStringLiteral("medicines_export.csv"));
        QCOMPARE(requests[0].extensions, QStringList{"csv"});

        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Fields with a comma, quote, line break or blank at either end are quoted. NULL and the
        // empty string are both written as nothing, so medicine 4 is just ",,". Rows are separated
        // by CRLF, with none after the last.
        QCOMPARE(f.readAll(), QByteArray("name_1,name_2,category_name\r\n"
                                         "Amoxicillin,Amoxil,Antibiotics\r\n"
                                         "\" Zinc\",,\r\n"
                                         "\"Tab \"\"Forte\"\"\",\"a\nb\",\"Pain, fever\"\r\n"
                                         ",,\r\n"
                                         "Paracetamol,\"Panadol \","));
    }

    void exportEmptyCancelledAndFailed()
    {
        freshClinic();
        auto s = screen();
        QTRY_VERIFY(!s->isLoading());
        const QString target = m_env.path(QStringLiteral("empty.csv"));
        ui::filedialogs::queueAnswer(target);
        QCOMPARE(messageAfter(s.get(), "exportButton").kind, ui::MessageDialog::Kind::Info);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("name_1,name_2,category_name"));

        // Drops the request of the first export, so that the count below covers the cancelled one
        // alone.
        ui::filedialogs::takeRequests();
        ui::filedialogs::queueAnswer(QString());
        s->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
        QList<ui::filedialogs::Request> requests;
        // Taking the requests empties the list, so each retry adds what it gets to the local one.
        // The outer parentheses hold the comma expression together as one macro argument.
        QTRY_VERIFY((requests += ui::filedialogs::takeRequests(), requests.size() == 1));
        // There is no event to wait for when nothing should happen, so a wrong message gets a
        // fixed 100 ms to appear.
        QTest::qWait(100);
        QVERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));

        ui::filedialogs::queueAnswer(m_env.path(QStringLiteral("no/such/folder/x.csv")));
        const auto message = messageAfter(s.get(), "exportButton");
        QVERIFY(message.shown);
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Error);
        QCOMPARE(message.title, i18n::tr("error_title"));
        QVERIFY(message.text.startsWith(i18n::tr("export_error_msg") + QStringLiteral(": ")));
        // The 2 is the length of ": ", so some text must follow the prefix.
        QVERIFY(message.text.size() > i18n::tr("export_error_msg").size() + 2);
        // The cause in the user's words, the system's reason below it.
        QVERIFY(message.text.startsWith(i18n::tr("export_error_msg") + QStringLiteral(": ")
                                        + i18n::tr("error_cause_file_access") + QLatin1Char('\n')));
        QVERIFY(message.text.contains(QStringLiteral("x.csv")));
    }

    // Exported, then imported into the same clinic: every medicine twice, categories reused.
    void roundTrip()
    {
        freshClinic("INSERT INTO categories (name) VALUES ('Antibiotics'), ('Gone'), ('ضد درد');"
                    "INSERT INTO medicines (name_1, name_2, category_id) VALUES "
                    "('Amoxicillin, 500', 'Amox \"A\"', 1), ('پاراسیټامول', '', 3), ('Line\nbreak', NULL, 2), "
                    "('Ibuprofen', 'Brufen', NULL);"
                    "DELETE FROM categories WHERE id = 2;");
        const QStringList before = medicines();
        auto s = screen();
        // Waits for the four medicines to be listed, which also means that loading has got far
        // enough for the export.
        QTRY_COMPARE(s->shownIds().size(), 4);
        const QString target = m_env.path(QStringLiteral("round.csv"));
        ui::filedialogs::queueAnswer(target);
        QCOMPARE(messageAfter(s.get(), "exportButton").kind, ui::MessageDialog::Kind::Info);

        ui::filedialogs::queueAnswer(target);
        const auto message = messageAfter(s.get(), "importButton");
        QVERIFY(message.shown);
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Info);
        QCOMPARE(message.title, i18n::tr("success_title"));
        QCOMPARE(message.text, i18n::tr("import_success_msg") + QStringLiteral(" (4)"));
        QCOMPARE(ui::filedialogs::takeRequests().last().title, i18n::tr("import_dialog_title"));
        QTRY_COMPARE(s->shownIds().size(), 8);

        // CSV cannot tell NULL from an empty string, so the NULL second name of "Line\nbreak"
        // comes back empty: "∅" becomes "" in its copy. The other copies equal their originals.
        QStringList again = before;
        again.replace(2, QStringLiteral("Line\nbreak||∅")); // its category was gone
        again[1] = QStringLiteral("پاراسیټامول||ضد درد");
        again[3] = QStringLiteral("Ibuprofen|Brufen|∅");
        // Ordered by id, the originals come first and unchanged, followed by the copies in file
        // order.
        QCOMPARE(medicines(), before + again);
        QCOMPARE(categories(), (QStringList{"Antibiotics", QStringLiteral("ضد درد")}));
    }

    // Cells a spreadsheet would run as formulas are written with an apostrophe before them, and
    // come back from the import as they were.
    void exportGuardsFormulas()
    {
        freshClinic("INSERT INTO categories (name) VALUES ('@SUM(A1:A9)'), ('-');"
                    "INSERT INTO medicines (name_1, name_2, category_id) VALUES "
                    "('=cmd|'' /C calc''!A0', '=HYPERLINK(\"http://evil\",\"Click\")', 1), "
                    "('+93 700 000 000', '-5 mg', 2), ('''=already guarded', '''s Gravenhage', NULL), "
                    "('Zinc', 'a=b', NULL);");
        const QStringList before = medicines();
        const QByteArray bytes = catalogue::exportMedicinesCsv(m_db);
        // A cell beginning with =, +, - or @ gets an apostrophe, placed inside the CSV quotes
        // where there are any. "'=already guarded" gets a second one, so that removing one on
        // import restores it. "'s Gravenhage" and "a=b" are left alone, as neither could be
        // mistaken for a guarded or running formula.
        QCOMPARE(
            bytes,
            QByteArray("name_1,name_2,category_name\r\n"
                       "\"'=cmd|' /C calc'!A0\",\"'=HYPERLINK(\"\"http://evil\"\",\"\"Click\"\")\",'@SUM(A1:A9)\r\n"
                       "'+93 700 000 000,'-5 mg,'-\r\n"
                       "''=already guarded,'s Gravenhage,\r\n"
                       "Zinc,a=b,"));
        const Outcome outcome = catalogue::importMedicinesCsv(m_db, file(bytes));
        QCOMPARE(outcome.kind, Outcome::Kind::Imported);
        QCOMPARE(outcome.imported, 4);
        QCOMPARE(medicines(), before + before);
        QCOMPARE(categories(), (QStringList{"@SUM(A1:A9)", "-"}));
    }

    void importMessages()
    {
        freshClinic();
        auto s = screen();
        QTRY_VERIFY(!s->isLoading());
        ui::filedialogs::queueAnswer(file("name_1,name_2,category_name\r\n\r\n"));
        auto message = messageAfter(s.get(), "importButton");
        QVERIFY(message.shown);
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Error);
        QCOMPARE(message.title, i18n::tr("error_title"));
        QCOMPARE(message.text, i18n::tr("import_empty_file_error"));

        // 0xC3 begins a two-byte sequence, but "(" is not a continuation byte, so the text is
        // invalid.
        ui::filedialogs::queueAnswer(file("name_1,name_2,category_name\r\n\xC3(,b,c"));
        message = messageAfter(s.get(), "importButton");
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Error);
        QVERIFY(message.text.startsWith(i18n::tr("import_error_msg") + QStringLiteral(": ")));
        QCOMPARE(message.text, i18n::tr("import_error_msg") + QStringLiteral(": ")
                                   + test::failureText(FailureCause::FileFormat,
                                                       QStringLiteral("The file is not valid UTF-8 text.")));
        QVERIFY(diagnostics::recentLines().last().startsWith(QStringLiteral("Error importing medicines: ")));

        // What was imported and which lines were left out, and why (English; isolates dropped).
        const auto plain = [](QString text) {
            // These marks are invisible and would make a comparison with the plain literals fail.
            return text.remove(QChar(0x2066)).remove(QChar(0x2068)).remove(QChar(0x2069));
        };
        ui::filedialogs::queueAnswer(file("name_1,name_2,category_name\r\nA,a,X\r\nB\r\n\"C,c,X\r\nD,d,X"));
        message = messageAfter(s.get(), "importButton");
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Info);
        QCOMPARE(message.title, QStringLiteral("Imported, some lines skipped"));
        QCOMPARE(plain(message.text),
                 QStringLiteral("Medicines imported (2)\nLines skipped: 2\nLine 3: 1 fields, 3 needed.\n"
                                "Line 4: a double quote (\") opened on this line is never closed; the line was "
                                "left out and the next line was read on its own."));
        QCOMPARE(medicines(), (QStringList{"A|a|X", "D|d|X"}));

        // No usable row: an error that lists the lines (the first ten, then how many more).
        QByteArray shortRows = "name_1,name_2,category_name";
        for (int i = 0; i < 12; ++i)
            shortRows += "\r\nx,y";
        ui::filedialogs::queueAnswer(file(shortRows));
        message = messageAfter(s.get(), "importButton");
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Error);
        QCOMPARE(message.title, i18n::tr("error_title"));
        QStringList lines = plain(message.text).split(u'\n');
        // One line for the error, one for the number of skipped lines, ten details and the closing
        // "… and 2 more." make 13.
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines.first(), QStringLiteral("No row of the file could be imported."));
        QCOMPARE(lines[1], QStringLiteral("Lines skipped: 12"));
        QCOMPARE(lines[2], QStringLiteral("Line 2: 2 fields, 3 needed."));
        QCOMPARE(lines.last(), QStringLiteral("… and 2 more."));

        // A header that fits no delimiter: refused, naming the columns.
        ui::filedialogs::queueAnswer(file("Amox,Amoxil,Antibiotics\r\nIbu,Brufen,Pain"));
        message = messageAfter(s.get(), "importButton");
        QCOMPARE(message.kind, ui::MessageDialog::Kind::Error);
        QVERIFY2(plain(message.text).contains(QStringLiteral("name_1, name_2, category_name")),
                 qPrintable(message.text));
        QCOMPARE(medicines(), (QStringList{"A|a|X", "D|d|X"}));

        // In Pashto, the same lines in Pashto.
        i18n::setLanguage(QStringLiteral("ps"), false);
        ui::filedialogs::queueAnswer(file("name_1;name_2;category_name\r\nE, 1;e;X\r\nF"));
        message = messageAfter(s.get(), "importButton");
        // Switched back before the checks, because a failing QCOMPARE leaves the function at once
        // and the following tests would run in Pashto.
        i18n::setLanguage(QStringLiteral("en"), false);
        QCOMPARE(message.title, QStringLiteral("وارد شو، ځینې کرښې پرېښودل شوې"));
        QCOMPARE(plain(message.text),
                 QStringLiteral("درمل وارد شول (1)\nپرېښودل شوې کرښې: 1\nکرښه 3: 1 برخې لري، 3 پکار دي."));
        QCOMPARE(medicines().last(), QStringLiteral("E, 1|e|X"));

        ui::filedialogs::takeRequests();
        ui::filedialogs::queueAnswer(QString());
        s->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
        QList<ui::filedialogs::Request> requests;
        QTRY_VERIFY((requests += ui::filedialogs::takeRequests(), requests.size() == 1));
        QTest::qWait(100);
        QVERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        // A and D from the mixed file and "E, 1" from the Pashto run; the refused files and the
        // cancelled dialog added nothing.
        QCOMPARE(medicines().size(), 3);
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before any widget is created, and it must outlive the
    // test object declared after it.
    QApplication app(argc, argv);
    TestMedicinesCsv t;
    // The result is non-zero when a test fails, and as the exit code it tells the test runner.
    return QTest::qExec(&t, argc, argv);
}

#include "test_medicines_csv.moc"
