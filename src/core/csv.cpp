#include "core/csv.h"

#include <QStringDecoder>

#include <array>

namespace kavoru::csv {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kBom = QChar(0xFEFF);

bool isLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

qsizetype skipBom(const QString &text)
{
    return text.startsWith(kBom) ? 1 : 0;
}

// Index just past the line break at `i` (CR LF, CR or LF).
qsizetype pastLineBreak(const QString &text, qsizetype i)
{
    if (text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
        return i + 2;
    return i + 1;
}

class Parser
{
public:
    // With `resumeAfterUnclosed`, a quoted field that is never closed does not run to the end of
    // the text: its record is abandoned (marked unclosed) and reading goes on at the line after
    // the one where the quote opened. So is a quoted field that runs past a line break and then
    // meets a double quote that neither closes it nor is doubled (the opening quote of a field
    // on a later line), and a record shorter than `fieldsNeeded` in which a quoted field runs
    // past a line break (its quote took in the lines after it).
    Parser(const QString &text, qsizetype from, const QString &delimiter, int firstLine = 1,
           bool resumeAfterUnclosed = false, qsizetype fieldsNeeded = 0)
        : m_text(text)
        , m_pos(from)
        , m_delimiter(delimiter)
        , m_single(delimiter.size() == 1 ? delimiter.at(0) : QChar())
        , m_line(firstLine)
        , m_resume(resumeAfterUnclosed)
        , m_fieldsNeeded(fieldsNeeded)
    { }

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype position() const { return m_pos; }
    int line() const { return m_line; }

    // The next record that is not blank, or nullopt at the end of the text.
    std::optional<Record> next()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            Record record;
            record.line = m_line;
            m_unclosedLine = 0;
            m_spanOpen = -1;
            bool blank = true;
            const auto unclosed = [&record, this] {
                record.fields = {};
                record.line = m_unclosedLine;
                record.unclosedQuote = true;
                return record;
            };
            for (;;) {
                QString field = readField();
                if (m_unclosedLine > 0)
                    return unclosed();
                blank = blank && field.isEmpty();
                record.fields.append(std::move(field));
                if (m_pos < n && delimiterAt(m_pos)) {
                    m_pos += m_delimiter.size();
                    continue;
                }
                if (m_pos < n)
                    passLineBreak();
                break;
            }
            if (m_resume && m_spanOpen >= 0 && record.fields.size() < m_fieldsNeeded) {
                abandon(m_spanOpen, m_spanOpenLine);
                return unclosed();
            }
            if (!blank)
                return record;
        }
        return std::nullopt;
    }

    QList<Row> rows()
    {
        QList<Row> rows;
        while (std::optional<Record> record = next())
            rows.append(std::move(record->fields));
        return rows;
    }

private:
    void passLineBreak()
    {
        m_pos = pastLineBreak(m_text, m_pos);
        ++m_line;
    }

    bool delimiterAt(qsizetype i) const
    {
        if (!m_single.isNull())
            return m_text.at(i) == m_single;
        return QStringView(m_text).mid(i).startsWith(m_delimiter);
    }

    bool endsField(qsizetype i) const { return i >= m_text.size() || isLineBreak(m_text.at(i)) || delimiterAt(i); }

    // Reads the field at m_pos and leaves m_pos on the delimiter, line break or end after it.
    QString readField()
    {
        const qsizetype n = m_text.size();
        if (m_pos < n && m_text.at(m_pos) == kQuote)
            return readQuotedField();
        const qsizetype start = m_pos;
        while (m_pos < n && !isLineBreak(m_text.at(m_pos)) && !delimiterAt(m_pos))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // Gives up the record whose quote opened at `open` on line `openLine`: reading goes on at
    // the line after it.
    void abandon(qsizetype open, int openLine)
    {
        const qsizetype n = m_text.size();
        m_unclosedLine = openLine;
        m_line = openLine;
        m_pos = open;
        while (m_pos < n && !isLineBreak(m_text.at(m_pos)))
            ++m_pos;
        if (m_pos < n)
            passLineBreak();
    }

    QString readQuotedField()
    {
        const qsizetype n = m_text.size();
        const qsizetype open = m_pos;
        const int openLine = m_line;
        QString field;
        qsizetype i = m_pos + 1;
        for (;;) {
            const qsizetype quote = m_text.indexOf(kQuote, i);
            if (quote < 0) {
                if (m_resume) {
                    abandon(open, openLine);
                    return {};
                }
                // Never closed: the field runs to the end of the text.
                field += QStringView(m_text).mid(i);
                m_line += countLineBreaks(QStringView(m_text).mid(i));
                m_pos = n;
                return field;
            }
            const QStringView part = QStringView(m_text).mid(i, quote - i);
            field += part;
            m_line += countLineBreaks(part);
            const qsizetype next = quote + 1;
            if (endsField(next)) {
                m_pos = next;
                if (m_line > openLine && m_spanOpen < 0) {
                    m_spanOpen = open;
                    m_spanOpenLine = openLine;
                }
                return field;
            }
            const bool doubled = m_text.at(next) == kQuote;
            // Past a line break, a quote that is neither doubled nor closing opens a field of a
            // later record: this quote was never closed.
            if (m_resume && !doubled && m_line > openLine) {
                abandon(open, openLine);
                return {};
            }
            field += kQuote;
            // A doubled quote stands for one; a lone one is an ordinary character.
            i = doubled ? next + 1 : next;
        }
    }

    static int countLineBreaks(QStringView part)
    {
        int count = 0;
        for (qsizetype k = 0; k < part.size(); ++k) {
            if (part.at(k) == u'\n' || (part.at(k) == u'\r' && (k + 1 >= part.size() || part.at(k + 1) != u'\n')))
                ++count;
        }
        return count;
    }

    const QString &m_text;
    qsizetype m_pos;
    QString m_delimiter;
    QChar m_single;
    int m_line;
    bool m_resume;
    qsizetype m_fieldsNeeded;
    int m_unclosedLine = 0;
    // The first quoted field of the current record that ran past a line break (-1: none).
    qsizetype m_spanOpen = -1;
    int m_spanOpenLine = 0;
};

constexpr std::array<QChar, 4> kCandidates = {u',', u';', u'\t', u'|'};

qsizetype candidateIndex(QChar c)
{
    for (size_t i = 0; i < kCandidates.size(); ++i)
        if (kCandidates[i] == c)
            return qsizetype(i);
    return -1;
}

// How often each candidate occurs outside quoted fields in each of the first ten non-empty
// records. A quoted field is read as the parser reads it, with every candidate taken as a
// possible delimiter: it opens with a double quote at the start of a field and ends at a
// double quote followed by a candidate, a line break or the end; a doubled double quote
// inside it is one character.
QList<std::array<qsizetype, 4>> countsPerRecord(QStringView view)
{
    QList<std::array<qsizetype, 4>> records;
    std::array<qsizetype, 4> counts{};
    bool recordEmpty = true;
    bool fieldStart = true;
    const qsizetype n = view.size();
    qsizetype i = 0;
    const auto endsQuoted = [&](qsizetype k) {
        return k >= n || isLineBreak(view.at(k)) || candidateIndex(view.at(k)) >= 0;
    };
    while (i < n && records.size() < 10) {
        const QChar c = view.at(i);
        if (isLineBreak(c)) {
            if (!recordEmpty)
                records.append(counts);
            counts = {};
            recordEmpty = true;
            fieldStart = true;
            i = (c == u'\r' && i + 1 < n && view.at(i + 1) == u'\n') ? i + 2 : i + 1;
            continue;
        }
        recordEmpty = false;
        if (fieldStart && c == kQuote) {
            qsizetype k = i + 1;
            for (;;) {
                while (k < n && view.at(k) != kQuote)
                    ++k;
                if (k >= n || endsQuoted(k + 1))
                    break;
                k += view.at(k + 1) == kQuote ? 2 : 1;
            }
            i = std::min(k + 1, n);
            fieldStart = false;
            continue;
        }
        const qsizetype candidate = candidateIndex(c);
        if (candidate >= 0)
            ++counts[size_t(candidate)];
        fieldStart = candidate >= 0;
        ++i;
    }
    if (!recordEmpty && records.size() < 10)
        records.append(counts);
    return records;
}

QString detectFrom(const QString &text, qsizetype from)
{
    const QStringView view = QStringView(text).mid(from);
    if (view.isEmpty())
        return QStringLiteral(",");

    const QList<std::array<qsizetype, 4>> records = countsPerRecord(view);
    std::optional<QChar> best;
    qsizetype bestScore = -1;
    for (size_t c = 0; c < kCandidates.size(); ++c) {
        if (!view.contains(kCandidates[c]))
            continue;
        qsizetype score = 0;
        qsizetype previous = -1;
        for (const auto &counts : records) {
            const qsizetype count = counts[c];
            if (count == 0)
                continue;
            score += count;
            if (count == previous)
                score += 2;
            previous = count;
        }
        if (score > bestScore) {
            best = kCandidates[c];
            bestScore = score;
        }
    }
    return best ? QString(*best) : QStringLiteral(",");
}

bool needsQuotes(const QString &field)
{
    for (QChar c : field) {
        if (c == kQuote || isLineBreak(c) || candidateIndex(c) >= 0)
            return true;
    }
    return field.startsWith(u' ') || field.endsWith(u' ');
}

QString quoted(const QString &field)
{
    QString text = field;
    text.replace(kQuote, QStringLiteral("\"\""));
    return kQuote + text + kQuote;
}

} // namespace

QString encodeField(const QString &field)
{
    return needsQuotes(field) ? quoted(field) : field;
}

QString encode(const QList<Row> &rows)
{
    QString out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += QStringLiteral("\r\n");
        const Row &row = rows.at(r);
        for (qsizetype f = 0; f < row.size(); ++f) {
            if (f > 0)
                out += u',';
            const QString &field = row.at(f);
            // The very first field must not read back as a "sep=" line or a byte-order mark.
            const bool first = r == 0 && f == 0;
            if (first && (field.startsWith(QLatin1String("sep="), Qt::CaseInsensitive) || field.startsWith(kBom)))
                out += quoted(field);
            else
                out += encodeField(field);
        }
    }
    return out;
}

QByteArray encodeUtf8(const QList<Row> &rows)
{
    return encode(rows).toUtf8();
}

QString detectDelimiter(const QString &text)
{
    return detectFrom(text, skipBom(text));
}

namespace {

// Reads a first line "sep=X" at `pos`: moves `pos` past it and gives its delimiter (empty
// when it names none, or when there is no such line).
QString readSepLine(const QString &text, qsizetype &pos)
{
    qsizetype lineEnd = pos;
    while (lineEnd < text.size() && !isLineBreak(text.at(lineEnd)))
        ++lineEnd;
    const QStringView firstLine = QStringView(text).mid(pos, lineEnd - pos);
    if (!firstLine.startsWith(QLatin1String("sep="), Qt::CaseInsensitive))
        return {};
    const QStringView rest = firstLine.mid(4);
    QString delimiter = rest.trimmed().toString();
    if (delimiter.isEmpty() && rest.contains(u'\t'))
        delimiter = QStringLiteral("\t");
    pos = lineEnd < text.size() ? pastLineBreak(text, lineEnd) : lineEnd;
    return delimiter;
}

} // namespace

bool headerFits(const Row &header, const QStringList &columns)
{
    if (header.size() < columns.size())
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (header.at(i).trimmed().compare(columns.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

Table decodeTable(const QString &text, const QStringList &columns)
{
    Table table;
    qsizetype pos = skipBom(text);
    const qsizetype start = pos;
    const QString given = readSepLine(text, pos);
    const int line = pos > start ? 2 : 1;

    const QStringList candidates = given.isEmpty() ? QStringList{QStringLiteral(","), QStringLiteral(";"),
                                                                 QStringLiteral("\t"), QStringLiteral("|")}
                                                   : QStringList{given};
    for (const QString &delimiter : candidates) {
        Parser parser(text, pos, delimiter, line, true, columns.size());
        std::optional<Record> header = parser.next();
        if (!header) { // only blank lines
            table.delimiter = delimiter;
            return table;
        }
        if (header->unclosedQuote || !headerFits(header->fields, columns)) {
            if (table.header.isEmpty())
                table.header = header->fields;
            continue;
        }
        table.delimiter = delimiter;
        table.headerFits = true;
        table.header = header->fields;
        table.headerLine = header->line;
        while (std::optional<Record> record = parser.next())
            table.records.append(std::move(*record));
        return table;
    }
    // No delimiter gives the expected header: what the file's own delimiter makes of it.
    table.delimiter = given.isEmpty() ? detectFrom(text, pos) : given;
    if (std::optional<Record> header = Parser(text, pos, table.delimiter, line, true, columns.size()).next()) {
        table.header = header->fields;
        table.headerLine = header->line;
    }
    return table;
}

QList<Row> decode(const QString &text)
{
    qsizetype pos = skipBom(text);
    QString delimiter = readSepLine(text, pos);
    if (delimiter.isEmpty())
        delimiter = detectFrom(text, pos);
    return Parser(text, pos, delimiter).rows();
}

QList<Row> decodeWith(const QString &text, const QString &delimiter)
{
    return Parser(text, skipBom(text), delimiter.isEmpty() ? QStringLiteral(",") : delimiter).rows();
}

namespace {

bool isFormulaStart(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Whether `cell` is apostrophes (at least `apostrophes` of them) followed by a formula start.
bool formulaAfterApostrophes(const QString &cell, qsizetype apostrophes)
{
    qsizetype i = 0;
    while (i < cell.size() && cell.at(i) == u'\'')
        ++i;
    return i >= apostrophes && i < cell.size() && isFormulaStart(cell.at(i));
}

} // namespace

QString guardFormula(const QString &cell)
{
    return formulaAfterApostrophes(cell, 0) ? QLatin1Char('\'') + cell : cell;
}

QString unguardFormula(const QString &cell)
{
    return formulaAfterApostrophes(cell, 1) ? cell.mid(1) : cell;
}

QList<Row> guardFormulas(QList<Row> rows)
{
    for (Row &row : rows)
        for (QString &cell : row)
            cell = guardFormula(cell);
    return rows;
}

std::optional<QString> fromUtf8(const QByteArray &bytes)
{
    // The byte-order mark is kept as U+FEFF; decode() skips it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace kavoru::csv
