#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavoru::csv {

using Row = QStringList;

// ---- Writing -------------------------------------------------------------------------------
//
// Fields are separated by commas and rows by CR LF, with no line break after the last row.
// A field is quoted when it holds a comma, semicolon, tab, vertical bar, CR, LF or double
// quote, or when it begins or ends with a space; inside quotes every double quote is doubled.
// The very first field of the text is also quoted when it begins with "sep=" (any letter case)
// or U+FEFF, so that it does not read back as a delimiter line or a byte-order mark.
// Everything else, the empty field included, is written as it is. So whatever decode()
// detects, it reads encode()'s text back field for field (rows whose fields are all empty
// excepted: the reader drops them).

QString encodeField(const QString &field);
QString encode(const QList<Row> &rows);
// The encoded rows as UTF-8 without a byte-order mark, as files are written.
QByteArray encodeUtf8(const QList<Row> &rows);

// ---- Reading -------------------------------------------------------------------------------
//
// decode() accepts what encode() writes and what spreadsheet programs write:
//  - a byte-order mark (U+FEFF) at the very start is skipped;
//  - a first line "sep=X" sets the delimiter X (white space around it ignored) and is not a
//    row; otherwise the delimiter is detected (detectDelimiter);
//  - rows end at CR LF, a lone LF or a lone CR;
//  - a field that begins with a double quote runs to the next double quote followed by the
//    delimiter, a line break or the end of the text; a doubled double quote inside it is one
//    double quote and line breaks inside it belong to the field; a double quote anywhere else
//    is an ordinary character;
//  - rows whose fields are all empty are dropped.
// Every field stays text, untrimmed.

// One of ",", ";", "\t", "|", chosen from the first ten non-empty lines: each candidate that
// occurs in the text scores its occurrences in those lines plus 2 for every line (among those
// where it occurs) in which it occurs as often as in the previous such line. The highest
// score wins, ties go to the earlier candidate, and "," is used when none occurs. Only
// occurrences outside quoted fields count, and a line break inside a quoted field does not
// end a line.
QString detectDelimiter(const QString &text);

QList<Row> decode(const QString &text);
// Splits with a known delimiter (no "sep=" line, no detection; a leading byte-order mark is
// still skipped).
QList<Row> decodeWith(const QString &text, const QString &delimiter);

// ---- Reading a table with known columns -----------------------------------------------------
//
// A record of a table, with the line of the file it starts on (1-based, every line counted:
// blank ones, the "sep=" line and line breaks inside quoted fields included).
struct Record {
    Row fields;
    int line = 0;
    // A field of this record opens a double quote that is not closed on its line and is not
    // the start of a field holding line breaks: no later double quote closes it; or one past a
    // line break neither closes it nor is doubled (the opening quote of a later line's field,
    // as in `Ibu,"Flu, mild",x`); or the record it would make has fewer fields than the
    // columns. Such a record has no fields and `line` is the quote's line: reading goes on at
    // the line after it, so the lines after an unclosed quote are read as records of their
    // own. (A quote that a later line's lone closing quote happens to close, in a record with
    // all its fields, cannot be told from a field holding line breaks, and is read as one.)
    bool unclosedQuote = false;
};

struct Table {
    QString delimiter;
    // The header is the first record that is not blank; it fits when its first fields are the
    // expected column names (trimmed, letter case aside).
    bool headerFits = false;
    Row header;            // as split by `delimiter`
    int headerLine = 0;    // 0 when the text holds no record at all
    QList<Record> records; // the records after a fitting header, blank ones dropped
};

bool headerFits(const Row &header, const QStringList &columns);

// Reads a table whose header names `columns`. A byte-order mark and a "sep=" line are read
// as decode() reads them. Without a "sep=" line the delimiter is the first of ",", ";", tab,
// "|" that splits the header into the expected names; with one, its delimiter must do so.
// When none does, headerFits is false, `records` is empty and `delimiter` is the one
// decode() would have used. Quoted fields as decode() reads them, except for a quote that is
// never closed (see Record).
Table decodeTable(const QString &text, const QStringList &columns);

// ---- Cells a spreadsheet would run ----------------------------------------------------------
//
// A spreadsheet program takes a cell that begins with "=", "+", "-", "@", a tab or a carriage
// return as a formula, and may run what it names. guardFormula() puts an apostrophe before such
// a cell and before a cell that begins with apostrophes followed by one of those characters;
// unguardFormula() takes one apostrophe off a cell that begins with apostrophes followed by one
// of them, and leaves every other cell as it is. So unguardFormula(guardFormula(x)) == x for
// every x, and an apostrophe that a guard did not put there (`'s Gravenhage`, `'7`) stays.
QString guardFormula(const QString &cell);
QString unguardFormula(const QString &cell);
// Every cell of `rows` guarded.
QList<Row> guardFormulas(QList<Row> rows);

// Strict UTF-8: nullopt when the bytes are not valid UTF-8 (a sequence cut off at the end
// included). A byte-order mark stays in the text as U+FEFF, for decode() to skip.
std::optional<QString> fromUtf8(const QByteArray &bytes);

} // namespace kavoru::csv
