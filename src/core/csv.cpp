#include "core/csv.h"

#include <QStringDecoder>

#include <array>

namespace kavoru::csv {

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kBom = QChar(0xFEFF);

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

qsizetype skipBom(const QString &text) { return text.startsWith(kBom) ? 1 : 0; }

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
    Parser(const QString &text, qsizetype from, const QString &delimiter)
        : m_text(text)
        , m_pos(from)
        , m_delimiter(delimiter)
        , m_single(delimiter.size() == 1 ? delimiter.at(0) : QChar())
    {
    }

    QList<Row> rows()
    {
        QList<Row> rows;
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            Row row;
            bool blank = true;
            for (;;) {
                QString field = readField();
                blank = blank && field.isEmpty();
                row.append(std::move(field));
                if (m_pos < n && delimiterAt(m_pos)) {
                    m_pos += m_delimiter.size();
                    continue;
                }
                if (m_pos < n)
                    m_pos = pastLineBreak(m_text, m_pos);
                break;
            }
            if (!blank)
                rows.append(std::move(row));
        }
        return rows;
    }

private:
    bool delimiterAt(qsizetype i) const
    {
        if (!m_single.isNull())
            return m_text.at(i) == m_single;
        return QStringView(m_text).mid(i).startsWith(m_delimiter);
    }

    bool endsField(qsizetype i) const
    {
        return i >= m_text.size() || isLineBreak(m_text.at(i)) || delimiterAt(i);
    }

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

    QString readQuotedField()
    {
        const qsizetype n = m_text.size();
        QString field;
        qsizetype i = m_pos + 1;
        for (;;) {
            const qsizetype quote = m_text.indexOf(kQuote, i);
            if (quote < 0) { // never closed: the field runs to the end of the text
                field += QStringView(m_text).mid(i);
                m_pos = n;
                return field;
            }
            field += QStringView(m_text).mid(i, quote - i);
            const qsizetype next = quote + 1;
            if (endsField(next)) {
                m_pos = next;
                return field;
            }
            field += kQuote;
            // A doubled quote stands for one; a lone one is an ordinary character.
            i = m_text.at(next) == kQuote ? next + 1 : next;
        }
    }

    const QString &m_text;
    qsizetype m_pos;
    QString m_delimiter;
    QChar m_single;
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

QString encodeField(const QString &field) { return needsQuotes(field) ? quoted(field) : field; }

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
            if (first && (field.startsWith(QLatin1String("sep="), Qt::CaseInsensitive)
                          || field.startsWith(kBom)))
                out += quoted(field);
            else
                out += encodeField(field);
        }
    }
    return out;
}

QByteArray encodeUtf8(const QList<Row> &rows) { return encode(rows).toUtf8(); }

QString detectDelimiter(const QString &text) { return detectFrom(text, skipBom(text)); }

QList<Row> decode(const QString &text)
{
    qsizetype pos = skipBom(text);
    QString delimiter;

    qsizetype lineEnd = pos;
    while (lineEnd < text.size() && !isLineBreak(text.at(lineEnd)))
        ++lineEnd;
    const QStringView firstLine = QStringView(text).mid(pos, lineEnd - pos);
    if (firstLine.startsWith(QLatin1String("sep="), Qt::CaseInsensitive)) {
        const QStringView rest = firstLine.mid(4);
        delimiter = rest.trimmed().toString();
        if (delimiter.isEmpty() && rest.contains(u'\t'))
            delimiter = QStringLiteral("\t");
        pos = lineEnd < text.size() ? pastLineBreak(text, lineEnd) : lineEnd;
    }
    if (delimiter.isEmpty())
        delimiter = detectFrom(text, pos);
    return Parser(text, pos, delimiter).rows();
}

QList<Row> decodeWith(const QString &text, const QString &delimiter)
{
    return Parser(text, skipBom(text), delimiter.isEmpty() ? QStringLiteral(",") : delimiter)
        .rows();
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
