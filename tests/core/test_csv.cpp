/*
 * Exercises a CSV codec in both directions: quoting, a tolerant reader, delimiter detection,
 * strict UTF-8 input and an apostrophe guard against spreadsheet formulas. Fixed rows pin the
 * exact result of each rule, and two random tests then send whole tables out and back to show that
 * the rules hold together. Rows pass through encodeUtf8, fromUtf8 and decode, or through
 * decodeTable when the column names are known. The formula guard goes on before encoding and comes
 * off after decoding, since the codec itself treats the apostrophe as plain text.
 */
#include "core/csv.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace kavoru;

using Rows = QList<QStringList>;
// Makes the nested list known to the meta-type system, on which addColumn<Rows> and QFETCH(Rows,
// rows) rely.
Q_DECLARE_METATYPE(Rows)

class TestCsv : public QObject
{
    Q_OBJECT
private slots:
    // A field is quoted if it holds a quote, a line break or any of the four delimiters the reader
    // can detect, or if it begins or ends with a space. Semicolon, tab and bar count although the
    // writer separates with commas, because detection skips what stands inside quotes.
    void writerQuoting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Paracetamol"
                               << "Paracetamol";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("inner space") << "Vitamin C"
                                     << "Vitamin C";
        QTest::newRow("comma") << "Amoxicillin, 500"
                               << "\"Amoxicillin, 500\"";
        // Each inner quote is doubled and the whole is wrapped, so the two quotes in the field
        // become six in the text.
        QTest::newRow("quote") << "Tab \"Forte\""
                               << "\"Tab \"\"Forte\"\"\"";
        QTest::newRow("only a quote") << "\""
                                      << "\"\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
        // The reader here keeps outer spaces even in bare fields, so these quotes matter only to
        // programs that trim.
        QTest::newRow("leading space") << " Zinc"
                                       << "\" Zinc\"";
        QTest::newRow("trailing space") << "Zinc "
                                        << "\"Zinc \"";
        QTest::newRow("semicolon") << "ORS;Na;K"
                                   << "\"ORS;Na;K\"";
        QTest::newRow("tab") << "\tx"
                             << "\"\tx\"";
        QTest::newRow("vertical bar") << "a|b"
                                      << "\"a|b\"";
        // encodeField sees one cell without its position, so it cannot know whether sep= would
        // open the text. encode adds those quotes for the first cell, as firstCellGuarded shows.
        QTest::newRow("sep= later than the first cell stays bare") << "sep=x"
                                                                   << "sep=x";
        QTest::newRow("pashto") << QStringLiteral("پاراسیټامول") << QStringLiteral("پاراسیټامول");
    }
    void writerQuoting()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(csv::encodeField(field), written);
    }

    void writerRows()
    {
        QCOMPARE(csv::encode({}), QString());
        // Line breaks stand between rows and not after the last one, so a single row is written
        // without any.
        QCOMPARE(csv::encode({{"name_1", "name_2", "category_name"}}), QStringLiteral("name_1,name_2,category_name"));
        // The last row ends in an empty cell, so the expected bytes end in a bare comma with no
        // line break after it.
        const Rows rows = {{"name_1", "name_2", "category_name"},
                           {"Amoxil", "", "Antibiotics, oral"},
                           {QStringLiteral("ملهم"), "x\r\ny", ""}};
        const QByteArray bytes = csv::encodeUtf8(rows);
        QCOMPARE(bytes, QByteArray("name_1,name_2,category_name\r\nAmoxil,,\"Antibiotics, oral\"\r\n")
                            + QStringLiteral("ملهم").toUtf8() + ",\"x\r\ny\",");
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    // The first cell of the text must not read back as a delimiter line or a byte-order mark.
    void firstCellGuarded_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("written");
        // Left bare at the start of the text, this cell could be taken for a delimiter line
        // instead of data. With the quote as first character it is read as an ordinary field.
        QTest::newRow("sep=") << Rows{{"sep=;", "b"}, {"1", "2"}} << "\"sep=;\",b\r\n1,2";
        QTest::newRow("SEP= any case") << Rows{{"SEP=x"}} << "\"SEP=x\"";
        // The reader drops a U+FEFF at the very start of the text. The opening quote moves it to
        // second place, so it stays part of the cell.
        QTest::newRow("BOM") << Rows{{QStringLiteral("\uFEFFa"), "b"}} << QStringLiteral("\"\uFEFFa\",b");
        QTest::newRow("BOM in a later cell stays bare")
            << Rows{{"a", QStringLiteral("\uFEFFb")}} << QStringLiteral("a,\uFEFFb");
    }
    void firstCellGuarded()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, written);
        QCOMPARE(csv::encode(rows), written);
        const std::optional<QString> text = csv::fromUtf8(csv::encodeUtf8(rows));
        // fromUtf8 returns no value for bytes that are not UTF-8, so this has to hold before the
        // text is dereferenced below.
        QVERIFY(text.has_value());
        QCOMPARE(csv::decode(*text), rows);
    }

    void reader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("comma, CR LF") << "a,b,c\r\n1,2,3" << Rows{{"a", "b", "c"}, {"1", "2", "3"}};
        // A line break at the end closes the last row and does not add an empty one.
        QTest::newRow("lone LF, trailing break") << "a,b\n1,2\n" << Rows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("lone CR") << "a,b\r1,2" << Rows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("mixed breaks") << "a\r\nb\nc\rd" << Rows{{"a"}, {"b"}, {"c"}, {"d"}};
        // The semicolon occurs twice on both lines and the comma once in all, so 2,5 stays one
        // field.
        QTest::newRow("semicolons") << "a;b;c\r\n1;2,5;3" << Rows{{"a", "b", "c"}, {"1", "2,5", "3"}};
        QTest::newRow("tabs") << "a\tb\n1\t2" << Rows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("pipes") << "a|b\n1|2" << Rows{{"a", "b"}, {"1", "2"}};
        // The sep= line sets the delimiter and is not returned as a row, so the comma in a,b is
        // plain text.
        QTest::newRow("sep=;") << "sep=;\r\na,b;c\r\n1;2" << Rows{{"a,b", "c"}, {"1", "2"}};
        // Spaces around the named delimiter are ignored, but in the next row a tab is taken as the
        // delimiter itself and not trimmed away as white space.
        QTest::newRow("sep with spaces") << "sep= | \na|b" << Rows{{"a", "b"}};
        QTest::newRow("sep=tab") << "sep=\t\na\tb" << Rows{{"a", "b"}};
        QTest::newRow("BOM") << QStringLiteral("\uFEFFname_1,x\r\n1,2") << Rows{{"name_1", "x"}, {"1", "2"}};
        // The mark has to be removed before the sep= line is looked for, or the line would not be
        // at the start of the text.
        QTest::newRow("BOM then sep=") << QStringLiteral("\uFEFFsep=;\na;b") << Rows{{"a", "b"}};
        QTest::newRow("quoted delimiter") << "\"a,b\",c" << Rows{{"a,b", "c"}};
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x" << Rows{{"say \"hi\"", "x"}};
        QTest::newRow("quoted CR LF kept") << "\"1\r\n2\",x\r\ny,z" << Rows{{"1\r\n2", "x"}, {"y", "z"}};
        QTest::newRow("quoted LF") << "\"1\n2\"" << Rows{{"1\n2"}};
        QTest::newRow("quoted empty") << "\"\",a" << Rows{{"", "a"}};
        // A quote has meaning only as the first character of a field. After ab, or after a space
        // as two rows below, it is ordinary text.
        QTest::newRow("quote inside bare field") << "ab\"c,d" << Rows{{"ab\"c", "d"}};
        // Inside a quoted field, a single quote followed by other text does not close it. The
        // quote after b does, because a delimiter follows.
        QTest::newRow("lone quote inside quoted field") << "\"a\"b\",c" << Rows{{"a\"b", "c"}};
        QTest::newRow("space before quote is bare") << " \"a\",b" << Rows{{" \"a\"", "b"}};
        // decode has no column names to judge by, so the open field swallows the rest of the text.
        // decodeTable limits the loss to one line.
        QTest::newRow("unclosed quote runs to the end") << "\"a,b\nc" << Rows{{"a,b\nc"}};
        // The row with just a comma holds two empty fields and is dropped like a blank line. The
        // semicolon row stays, because with the comma as delimiter it is one field with text.
        QTest::newRow("blank lines dropped") << "\r\n\r\na,b\r\n\r\n,\r\n;\n1,2\n\n"
                                             << Rows{{"a", "b"}, {";"}, {"1", "2"}};
        QTest::newRow("only blank lines") << "\r\n\n\r\r\n" << Rows{};
        QTest::newRow("all-empty fields dropped") << "a,b\n,,\n\"\",\"\"" << Rows{{"a", "b"}};
        // A delimiter at the end of a line opens one more empty field, so a,b, has three fields,
        // and so does 1,, below it.
        QTest::newRow("trailing delimiter") << "a,b,\n1,," << Rows{{"a", "b", ""}, {"1", "", ""}};
        // No field is converted or trimmed: leading zeros, the final zero of 1.50 and both spaces
        // around it must survive.
        QTest::newRow("fields stay text, untrimmed") << "007, 1.50 ,x" << Rows{{"007", " 1.50 ", "x"}};
        QTest::newRow("empty text") << "" << Rows{};
        QTest::newRow("pashto and dari") << QStringLiteral("نوم,ډول\r\nپاراسیټامول,\"درد، تب\"")
                                         << Rows{{QStringLiteral("نوم"), QStringLiteral("ډول")},
                                                 {QStringLiteral("پاراسیټامول"), QStringLiteral("درد، تب")}};
    }
    void reader()
    {
        QFETCH(QString, text);
        QFETCH(Rows, rows);
        QCOMPARE(csv::decode(text), rows);
    }

    void delimiterDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("empty") << ""
                               << ",";
        // With no candidate in the text the answer is the comma, which leaves each line as a
        // single field.
        QTest::newRow("none occurs") << "abc\ndef"
                                     << ",";
        QTest::newRow("tie goes to comma") << "a,b;c"
                                           << ",";
        // Each occurs once, so the order of preference decides: comma before semicolon, semicolon
        // before tab.
        QTest::newRow("tie semicolon before tab") << "a\tb;c"
                                                  << ";";
        QTest::newRow("more occurrences") << "a;b;c,d"
                                          << ";";
        // Comma 3 (one line); bar 1+1+1 plus 2+2 for the equal counts.
        QTest::newRow("steady count wins") << "a,b,c,d\ne|f\ng|h\ni|j"
                                           << "|";
        // Lines without the candidate are passed over, so 2, (none), 2 still earns the bonus.
        QTest::newRow("passed-over lines") << "a;b;c\nx,y,z\nd;e;f\nk,l"
                                           << ";";
        // The blank lines outnumber the ten lines that are looked at. If they counted, the
        // semicolon would lie beyond the limit.
        QTest::newRow("blank lines do not count") << "\n\n\n\n\n\n\n\n\n\n\n\na;b"
                                                  << ";";
        // Only the first ten non-empty lines are looked at; a candidate that occurs later
        // still counts as present (score 0), and beats nothing.
        QTest::newRow("beyond ten lines") << QStringLiteral("x\n").repeated(10) + QStringLiteral("a;b") << ";";
        // The sample is the x,y line and nine of the x lines. The comma scores there, while the
        // three semicolons on line twelve score 0.
        QTest::newRow("beyond ten lines loses to comma")
            << QStringLiteral("x,y\n") + QStringLiteral("x\n").repeated(10) + QStringLiteral("a;b;c;d") << ",";
        QTest::newRow("BOM ignored") << QStringLiteral("\uFEFFa\tb") << "\t";
        // Occurrences inside quoted fields do not count, nor do their line breaks end a line.
        QTest::newRow("semicolons inside quotes") << "name,x\r\n\"ORS;Na;K;Cl;citrate;glucose;zinc;water\",y"
                                                  << ",";
        // Four tabs stand inside quotes and two commas outside, so only the commas count.
        QTest::newRow("tabs inside quotes") << "\"a\tb\tc\",d\n\"e\tf\tg\",h"
                                            << ",";
        // The quoted field holds six commas in three even lines, which would speak strongly for
        // the comma if they were counted.
        QTest::newRow("line breaks inside quotes") << "a;b\n\"x\ny\nz\nw\n1,2,3\n4,5,6\n7,8,9\",q;r"
                                                   << ";";
        // The doubled quote after a leaves the field open, so the three semicolons are still
        // inside it. Of the three quotes before the comma, two are text and the last closes the
        // field.
        QTest::newRow("doubled quotes do not close") << "\"a\"\";;;\"\"\",b\n\"c\",d"
                                                     << ",";
        // A quote in the middle of a bare field opens nothing, so both semicolons count against
        // one comma.
        QTest::newRow("quote inside a bare field is ordinary") << "a\"b;c;d\"e,f"
                                                               << ";";
    }
    void delimiterDetection()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QCOMPARE(csv::detectDelimiter(text), delimiter);
    }

    void roundTrip()
    {
        // The cells cover outer spaces, quotes, a comma, a lone LF, a CR LF pair and Pashto text.
        // The last row has two empty cells and survives because the third is not empty.
        const Rows rows = {{"name_1", "name_2", "category_name"},
                           {" lead", "trail ", "\"q\""},
                           {"a,b", "line\nbreak", "cr\r\nlf"},
                           {QStringLiteral("د سر درد"), "", QStringLiteral("ضد درد")},
                           {"", "", "x"}};
        // decode must find the comma by itself, while decodeWith is told it. Both have to give the
        // same table.
        QCOMPARE(csv::decode(csv::encode(rows)), rows);
        QCOMPARE(csv::decodeWith(csv::encode(rows), QStringLiteral(",")), rows);
    }

    // Random tables built from the characters that matter to the codec, written and read back
    // through UTF-8. The reader drops rows whose fields are all empty, so none is generated.
    void randomRoundTrips()
    {
        static const QStringList pieces = {",",
                                           ";",
                                           "\t",
                                           "|",
                                           "\"",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           " ",
                                           "sep=",
                                           "SEP=",
                                           QStringLiteral("\uFEFF"),
                                           "a",
                                           "Zinc",
                                           "ORS",
                                           "7",
                                           QStringLiteral("دوا"),
                                           QStringLiteral("ډاکټر"),
                                           "",
                                           "\"\"",
                                           "=",
                                           "x y"};
        // The fixed seed yields the same tables on every run, so the round number in a failure
        // message is enough to find the case again.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 3000; ++round) {
            Rows rows;
            const int rowCount = 1 + random.bounded(6);
            const int width = 1 + random.bounded(5);
            for (int r = 0; r < rowCount; ++r) {
                QStringList row;
                // About one row in four gets its own length from 1 to 5, so the tables are often
                // ragged and the reader may not pad or cut rows.
                const int cells = random.bounded(4) == 0 ? 1 + random.bounded(5) : width;
                for (int c = 0; c < cells; ++c) {
                    QString cell;
                    // Up to five pieces are joined. With none drawn, or only the empty piece, the
                    // cell stays empty, and neighbouring pieces can form combinations such as a
                    // quote before a line break.
                    for (int k = random.bounded(6); k > 0; --k)
                        cell += pieces.at(random.bounded(int(pieces.size())));
                    row.append(cell);
                }
                if (std::all_of(row.cbegin(), row.cend(), [](const QString &f) { return f.isEmpty(); }))
                    row.last() = QStringLiteral("x");
                rows.append(row);
            }
            const std::optional<QString> text = csv::fromUtf8(csv::encodeUtf8(rows));
            QVERIFY(text.has_value());
            const Rows back = csv::decode(*text);
            if (back != rows) {
                QString shown = csv::encode(rows);
                // Line breaks are shown as escapes, so the failing table fits on one line of the
                // test log and CR can be told from LF.
                shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
                QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(shown)));
            }
        }
    }

    // A table with known columns: the delimiter is the one that splits the header into them,
    // records carry their line, and an unclosed quote costs its own line only.
    void tableWithKnownColumns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QStringList>("records"); // "line: fields joined by |", "line: unclosed"
        // Only the semicolon splits this header into the three names. The commas in the records
        // are part of the dose and note texts.
        const QString semicolonRows = QStringLiteral("name;dose;note\r\nAmox, 500;1-0-1;after food, water\r\n"
                                                     "Zinc;0-0-1;x, y, z");
        QTest::newRow("semicolons, texts with commas")
            << semicolonRows << ";" << true
            << QStringList{"2: Amox, 500|1-0-1|after food, water", "3: Zinc|0-0-1|x, y, z"};
        QTest::newRow("commas, texts with semicolons")
            << "Name,Dose,Note\nORS;Na;K,1;2,a;b;c;d\nB,,\n"
            << "," << true << QStringList{"2: ORS;Na;K|1;2|a;b;c;d", "3: B||"};
        QTest::newRow("unclosed quote costs its line only")
            << "name,dose,note\nA,1,x\n\"B,2,y\nC,3,z\nD,4,w"
            << "," << true << QStringList{"2: A|1|x", "3: unclosed", "4: C|3|z", "5: D|4|w"};
        QTest::newRow("unclosed quote in a later field") << "name,dose,note\nA,\"1,x\nC,3,z"
                                                         << "," << true << QStringList{"2: unclosed", "3: C|3|z"};
        QTest::newRow("closed quote across lines counts its lines")
            << "name,dose,note\r\n\"A\r\nB\",1,x\r\n\r\nC,2,y"
            << "," << true << QStringList{"2: A\r\nB|1|x", "5: C|2|y"};
        // The quote after mild stands before a comma, yet it belongs to the field opened before
        // Flu and may not close the one opened before B.
        QTest::newRow("quoted field of a later line closes nothing")
            << "name,dose,note\nA,1,x\n\"B,2,y\nIbu,\"Flu, mild\",z\nD,4,w"
            << "," << true << QStringList{"2: A|1|x", "3: unclosed", "4: Ibu|Flu, mild|z", "5: D|4|w"};
        QTest::newRow("a later line starting with a quote closes nothing")
            << "name,dose,note\n\"B,2,y\n\"C\",3,z"
            << "," << true << QStringList{"2: unclosed", "3: C|3|z"};
        QTest::newRow("lone quote lines later closes nothing")
            << "name,dose,note\nA,\"1\nx,y,z\nC,\"3,z\""
            << "," << true << QStringList{"2: unclosed", "3: x|y|z", "4: C|3,z"};
        QTest::newRow("closed a line later, record short of a field")
            << "name,dose,note\r\n\"B,2\r\nC,3\",z\r\nD,4,w"
            << "," << true << QStringList{"2: unclosed", "3: C|3\"|z", "4: D|4|w"};
        QTest::newRow("closed lines later, all fields: one record")
            << "name,dose,note\n\"a\nb\nc\",1,x\nD,4,w"
            << "," << true << QStringList{"2: a\nb\nc|1|x", "5: D|4|w"};
        QTest::newRow("doubled quotes past a line break")
            << "name,dose,note\n\"say \"\"hi\"\"\nthen \"\"go\"\"\",1,x"
            << "," << true << QStringList{"2: say \"hi\"\nthen \"go\"|1|x"};
        QTest::newRow("lone quote on the quote's own line is ordinary") << "name,dose,note\n\"a\"b\",1,x"
                                                                        << "," << true << QStringList{"2: a\"b|1|x"};
        // The closed field is accepted with four fields for three columns, so extra fields do not
        // make a record count as unclosed, and they are kept.
        QTest::newRow("more fields than columns after a line break") << "name;dose;note\n\"a\nb\";1;2;3"
                                                                     << ";" << true << QStringList{"2: a\nb|1|2|3"};
        QTest::newRow("sep= line and blank lines before the header") << "sep=|\n\n NAME |Dose|note|extra\nA|1|2|3"
                                                                     << "|" << true << QStringList{"4: A|1|2|3"};
        // A delimiter named by the text is binding: the comma would fit this header, but it is not
        // tried, and no records are returned.
        QTest::newRow("sep= delimiter that does not fit") << "sep=;\nname,dose,note\nA,1,2"
                                                          << ";" << false << QStringList{};
        // Three fields are not enough, as the names must match too. This first line is data, so
        // the table is refused.
        QTest::newRow("header fits no delimiter") << "Amox,Amoxil,Antibiotics\nIbu,,"
                                                  << "," << false << QStringList{};
        QTest::newRow("header short of a column") << "name;dose\nA;1"
                                                  << ";" << false << QStringList{};
        QTest::newRow("quoted header, tabs") << "\"name\"\t\"dose\"\t\"note\"\nA\t1\t2"
                                             << "\t" << true << QStringList{"2: A|1|2"};
    }
    void tableWithKnownColumns()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(bool, fits);
        QFETCH(QStringList, records);
        const csv::Table table = csv::decodeTable(text, {"name", "dose", "note"});
        QCOMPARE(table.delimiter, delimiter);
        QCOMPARE(table.headerFits, fits);
        QStringList read;
        // Each record is flattened to one string, so a single comparison covers the number, order,
        // line and fields of the records. The fields of an unclosed record are not compared.
        for (const csv::Record &record : table.records)
            read << QStringLiteral("%1: %2")
                        .arg(record.line)
                        .arg(record.unclosedQuote ? QStringLiteral("unclosed") : record.fields.join(u'|'));
        QCOMPARE(read, records);
    }

    // The guard against formulas: what it writes, and that taking it off gives the cell back.
    void formulaGuard_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("guarded");
        QTest::newRow("equals") << "=1+1"
                                << "'=1+1";
        QTest::newRow("command") << "=cmd|' /C calc'!A0"
                                 << "'=cmd|' /C calc'!A0";
        QTest::newRow("hyperlink") << "=HYPERLINK(\"http://evil\",\"Click\")"
                                   << "'=HYPERLINK(\"http://evil\",\"Click\")";
        // Phone numbers and negative numbers get the apostrophe as well, since the guard looks at
        // the leading character and not at whether the rest is a formula.
        QTest::newRow("plus") << "+93 700"
                              << "'+93 700";
        QTest::newRow("minus") << "-5"
                               << "'-5";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        QTest::newRow("carriage return") << "\r=x"
                                         << "'\r=x";
        QTest::newRow("only the character") << "="
                                            << "'=";
        // A cell that already looks guarded gets another apostrophe. Otherwise unguarding would
        // remove the one that belongs to the text.
        QTest::newRow("apostrophe before a formula") << "'=x"
                                                     << "''=x";
        QTest::newRow("apostrophes before a formula") << "''-1"
                                                      << "'''-1";
        // The apostrophe is followed by a letter, so the cell cannot be mistaken for a guarded one
        // and stays as it is.
        QTest::newRow("apostrophe before text") << "'s Gravenhage"
                                                << "'s Gravenhage";
        QTest::newRow("only apostrophes") << "''"
                                          << "''";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("formula character later") << "a=b-c"
                                                 << "a=b-c";
        // Only the first character after any apostrophes counts. A space or a line feed before the
        // equals sign leaves the cell unguarded.
        QTest::newRow("space first") << " =x"
                                     << " =x";
        QTest::newRow("line feed first") << "\n=x"
                                         << "\n=x";
        QTest::newRow("pashto") << QStringLiteral("د سر درد") << QStringLiteral("د سر درد");
    }
    void formulaGuard()
    {
        QFETCH(QString, cell);
        QFETCH(QString, guarded);
        QCOMPARE(csv::guardFormula(cell), guarded);
        // For every row, taking the guard off must restore the cell exactly, including cells that
        // were never changed.
        QCOMPARE(csv::unguardFormula(guarded), cell);
    }

    // Cells from someone else's file: only an apostrophe a guard could have put there goes.
    void formulaUnguard_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("read");
        QTest::newRow("guarded") << "'=x"
                                 << "=x";
        // Exactly one apostrophe is removed per call, to mirror the single one that guardFormula
        // adds.
        QTest::newRow("one apostrophe goes") << "''+x"
                                             << "'+x";
        // No formula character follows, so guardFormula could not have written this apostrophe and
        // it is kept as text.
        QTest::newRow("apostrophe before a digit") << "'007"
                                                   << "'007";
        QTest::newRow("lone apostrophe") << "'"
                                         << "'";
        QTest::newRow("bare formula stays") << "=x"
                                            << "=x";
        QTest::newRow("apostrophe later") << "a'=x"
                                          << "a'=x";
    }
    void formulaUnguard()
    {
        QFETCH(QString, cell);
        QFETCH(QString, read);
        QCOMPARE(csv::unguardFormula(cell), read);
    }

    // Random tables of formula-like cells, guarded, written, read as a table and unguarded: the
    // cells come back as they were, and no guarded cell begins with a formula character.
    void guardedTableRoundTrips()
    {
        static const QStringList pieces = {
            "=", "+", "-", "@", "\t", "\r", "'", "''", "\"", ",", "\n", " ", "a", "7", QStringLiteral("دوا")};
        const QStringList columns{"a", "b", "c"};
        QRandomGenerator random(20261218);
        for (int round = 0; round < 2000; ++round) {
            // The column names form the first row, because decodeTable needs a header that fits
            // before it returns any records.
            Rows rows{columns};
            for (int r = 1 + random.bounded(4); r > 0; --r) {
                QStringList row;
                // Every record has exactly three cells. With fewer, a quoted cell containing a
                // line break could be reported as unclosed.
                for (int c = 0; c < 3; ++c) {
                    QString cell;
                    for (int k = random.bounded(5); k > 0; --k)
                        cell += pieces.at(random.bounded(int(pieces.size())));
                    row.append(cell);
                }
                row.last() += QStringLiteral("x"); // never a blank record
                rows.append(row);
            }
            const Rows guarded = csv::guardFormulas(rows);
            // The records do not include the header, so it is put in here to make the result
            // comparable with rows.
            Rows back{columns};
            const csv::Table table = csv::decodeTable(csv::encode(guarded), columns);
            for (const csv::Record &record : table.records) {
                QStringList row;
                for (const QString &field : record.fields)
                    row.append(csv::unguardFormula(field));
                back.append(row);
            }
            // This looks at the cells before encoding, so a quote added by the writer cannot hide
            // a leading formula character. The empty test comes first because at(0) needs a
            // character.
            for (const QStringList &row : guarded)
                for (const QString &cell : row)
                    QVERIFY2(cell.isEmpty() || !QStringLiteral("=+-@\t\r").contains(cell.at(0)), qPrintable(cell));
            if (back != rows) {
                QString shown = csv::encode(guarded);
                shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
                QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(shown)));
            }
        }
    }

    void strictUtf8()
    {
        QCOMPARE(csv::fromUtf8(QByteArray("a,b")), std::optional<QString>(QStringLiteral("a,b")));
        QCOMPARE(csv::fromUtf8(QStringLiteral("دوا").toUtf8()), std::optional<QString>(QStringLiteral("دوا")));
        // The byte FF occurs nowhere in valid UTF-8. The whole text is refused, with no
        // replacement character put in its place.
        QVERIFY(!csv::fromUtf8(QByteArray("a,\xff,b")).has_value());
        QVERIFY(!csv::fromUtf8(QByteArray("caf\xe9")).has_value()); // Latin-1
        QVERIFY(!csv::fromUtf8(QByteArray("ok\xd8")).has_value());  // cut-off sequence
        const std::optional<QString> withBom = csv::fromUtf8(QByteArray("\xEF\xBB\xBFsep=;\na;b"));
        QVERIFY(withBom.has_value());
        // The mark and the sep= line must both be gone from the rows. The extra parentheses keep
        // the macro from splitting its argument at the comma inside the braces.
        QCOMPARE(csv::decode(*withBom), (Rows{{"a", "b"}}));
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
