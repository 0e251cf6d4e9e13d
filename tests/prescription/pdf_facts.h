/*
 * Cuts a PDF's bytes into a table of numbered objects with regular expressions, then reads page,
 * font and image facts out of their dictionaries. readPdfFacts drives it: pdfObjects builds the
 * table, intEntry and nameEntry look up single entries, and decodedStream inflates a stream before
 * its content is searched or replayed. The table has to be complete first, because references such
 * as /Contents are resolved through it. The valid flag is set last and needs both the %PDF- header
 * and at least one page.
 */
#pragma once

// Reads back what the program's PDF files show: pages, page box, images and where the page
// content draws them. Enough PDF for files with uncompressed object dictionaries and plain or
// Flate-compressed streams, not a general reader.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QTransform>
#include <QtEndian>

#include <optional>

namespace kavoru::test {

struct PdfObject {
    int number = 0;
    QByteArray dictionary; // between the outer << >>
    QByteArray stream;     // raw (still encoded) stream bytes
    QByteArray body;       // everything between "obj" and "endobj" for objects without a dictionary
};

struct PdfImage {
    int number = 0;
    int width = 0;
    int height = 0;
    QByteArray filter;
    QByteArray colorSpace;
    int softMask = 0; // object number of /SMask, 0 when none
};

struct PdfFacts {
    bool valid = false;
    int pageCount = 0;
    QByteArray mediaBox;          // as written, e.g. "0 0 595.2756 841.8898"
    QList<QByteArray> mediaBoxes; // of every page, in object order
    QList<PdfImage> images;       // every image XObject (soft masks included)
    QList<QRectF> drawnImages;    // page area of each "Do" of the first page, in points
    bool hasJpeg = false;
    QList<QByteArray> fonts; // the base font of each composite (Type0) font, as written
    bool drawsText = false;  // some page's content shows text (Tj)
    QHash<int, PdfObject> objects;
};

inline QByteArray inflate(const QByteArray &zlibData, qsizetype expectedSize)
{
    // qUncompress expects a four-byte big-endian length in front of the zlib data, which a PDF
    // stream does not carry, so it is added here. The length is an estimate, raised to 1 when the
    // caller has 0.
    QByteArray prefixed(4, '\0');
    qToBigEndian<quint32>(quint32(qMax<qsizetype>(expectedSize, 1)), prefixed.data());
    return qUncompress(prefixed + zlibData);
}

inline std::optional<int> intEntry(const QByteArray &dictionary, const char *key)
{
    // The whitespace demanded after the key keeps "Length" from matching /Length1. For a reference
    // such as "/SMask 7 0 R" the captured number is 7, the object number, and callers follow
    // references that way.
    const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(dictionary));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

inline QByteArray nameEntry(const QByteArray &dictionary, const char *key)
{
    // The value has to be a name itself: "/Filter /FlateDecode" gives FlateDecode, while an array
    // gives the same empty result as a missing entry.
    const QRegularExpression re(QStringLiteral("/%1\\s*/([\\w+-]+)").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(dictionary));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// The object dictionaries and streams of a PDF file's bytes.
inline QHash<int, PdfObject> pdfObjects(const QByteArray &pdf)
{
    QHash<int, PdfObject> objects;
    static const QRegularExpression header(QStringLiteral("(?:^|[\\r\\n])(\\d+) 0 obj"));
    // Latin-1 turns every byte into one character, so match offsets in this string are also byte
    // offsets in pdf.
    const QString latin = QString::fromLatin1(pdf);
    auto it = header.globalMatch(latin);
    qsizetype resumeAt = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() < resumeAt)
            continue; // inside a stream already read
        PdfObject object;
        object.number = m.captured(1).toInt();
        qsizetype pos = m.capturedEnd();
        while (pos < pdf.size() && QChar::isSpace(uchar(pdf[pos])))
            ++pos;
        if (pdf.mid(pos, 2) == "<<") {
            int depth = 0;
            qsizetype i = pos;
            // Counts nested << >> pairs and steps over both characters of a pair, so ">>>>" closes
            // two levels, not three. The loop stops on the first '>' of the outer end: for "<</A
            // 1>>" at pos 10, i ends at 16 and the dictionary is the 4 bytes from 12, "/A 1".
            for (; i + 1 < pdf.size(); ++i) {
                if (pdf[i] == '<' && pdf[i + 1] == '<') {
                    ++depth;
                    ++i;
                } else if (pdf[i] == '>' && pdf[i + 1] == '>') {
                    if (--depth == 0)
                        break;
                    ++i;
                }
            }
            object.dictionary = pdf.mid(pos + 2, i - pos - 2);
            pos = i + 2;
            while (pos < pdf.size() && QChar::isSpace(uchar(pdf[pos])))
                ++pos;
            if (pdf.mid(pos, 6) == "stream") {
                pos += 6;
                if (pdf.mid(pos, 2) == "\r\n")
                    pos += 2;
                else if (pdf[pos] == '\n')
                    ++pos;
                qsizetype length = -1;
                // Tried before the direct form, because intEntry would read "/Length 12 0 R" as a
                // length of 12 instead of a reference to object 12.
                static const QRegularExpression indirect(QStringLiteral("/Length\\s+(\\d+)\\s+0\\s+R"));
                const auto ref = indirect.match(QString::fromLatin1(object.dictionary));
                if (ref.hasMatch()) {
                    const QRegularExpression value(
                        QStringLiteral("(?:^|[\\r\\n])%1 0 obj\\s+(\\d+)\\s+endobj").arg(ref.captured(1)));
                    const auto v = value.match(latin);
                    if (v.hasMatch())
                        length = v.captured(1).toLongLong();
                } else if (auto direct = intEntry(object.dictionary, "Length")) {
                    length = *direct;
                }
                // Without a usable /Length the stream runs up to the next "endstream", including
                // any line end before that word.
                if (length < 0)
                    length = pdf.indexOf("endstream", pos) - pos;
                object.stream = pdf.mid(pos, length);
                resumeAt = pos + length;
            }
        } else {
            const qsizetype end = pdf.indexOf("endobj", pos);
            object.body = pdf.mid(pos, end - pos).trimmed();
        }
        // A number that occurs again replaces the earlier object, so the last definition in the
        // file counts.
        objects.insert(object.number, object);
    }
    return objects;
}

inline QByteArray decodedStream(const PdfObject &object, qsizetype expectedSize = 0)
{
    // Data under another filter, such as a JPEG, comes back still encoded. Without a size from the
    // caller, eight times the encoded size serves as the estimate.
    if (nameEntry(object.dictionary, "Filter") == "FlateDecode")
        return inflate(object.stream, expectedSize > 0 ? expectedSize : object.stream.size() * 8);
    return object.stream;
}

inline PdfFacts readPdfFacts(const QByteArray &pdf)
{
    PdfFacts facts;
    if (!pdf.startsWith("%PDF-"))
        return facts;
    facts.objects = pdfObjects(pdf);
    facts.hasJpeg = pdf.contains("/DCTDecode");
    // The lookahead keeps the page tree's /Pages nodes from being counted as pages.
    static const QRegularExpression pageType(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox\\s*\\[\\s*([^\\]]*?)\\s*\\]"));
    const PdfObject *firstPage = nullptr;
    QList<int> numbers = facts.objects.keys();
    // QHash has no fixed order. Sorting makes the lists repeatable and makes the "first page" the
    // page object with the lowest number.
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) {
        const PdfObject &object = facts.objects[number];
        const QString dict = QString::fromLatin1(object.dictionary);
        if (pageType.match(dict).hasMatch()) {
            ++facts.pageCount;
            if (!firstPage)
                firstPage = &object;
            const auto box = mediaBox.match(dict);
            if (box.hasMatch()) {
                facts.mediaBox = box.captured(1).toLatin1();
                facts.mediaBoxes << facts.mediaBox;
            }
        }
        if (nameEntry(object.dictionary, "Subtype") == "Type0")
            facts.fonts << nameEntry(object.dictionary, "BaseFont");
        if (pageType.match(dict).hasMatch())
            if (auto contents = intEntry(object.dictionary, "Contents"))
                facts.drawsText = facts.drawsText || decodedStream(facts.objects.value(*contents)).contains(" Tj");
        if (nameEntry(object.dictionary, "Subtype") == "Image") {
            PdfImage image;
            image.number = number;
            image.width = intEntry(object.dictionary, "Width").value_or(0);
            image.height = intEntry(object.dictionary, "Height").value_or(0);
            image.filter = nameEntry(object.dictionary, "Filter");
            image.colorSpace = nameEntry(object.dictionary, "ColorSpace");
            image.softMask = intEntry(object.dictionary, "SMask").value_or(0);
            facts.images << image;
        }
    }
    // A file without a page returns with valid still false, although its objects and images are
    // already filled in.
    if (!firstPage)
        return facts;
    // Follow the first page's content: q/Q, cm and Do.
    if (auto contents = intEntry(firstPage->dictionary, "Contents")) {
        const QByteArray content = decodedStream(facts.objects.value(*contents));
        // simplified() turns line ends and runs of blanks into single spaces, so operators and
        // operands become separate tokens.
        const QList<QByteArray> tokens = content.simplified().split(' ');
        QTransform ctm;
        QList<QTransform> saved;
        QList<double> operands;
        for (const QByteArray &token : tokens) {
            bool isNumber = false;
            const double value = token.toDouble(&isNumber);
            if (isNumber) {
                operands << value;
                continue;
            }
            if (token == "q") {
                saved << ctm;
            } else if (token == "Q" && !saved.isEmpty()) {
                ctm = saved.takeLast();
            } else if (token == "cm" && operands.size() >= 6) {
                const auto o = operands.mid(operands.size() - 6);
                // The new matrix goes on the left, so it applies before the ones already in force.
                // After "0.5 0 0 0.5 0 0 cm", "100 0 0 50 20 30 cm" gives an image the rectangle
                // (10, 15, 50, 25).
                ctm = QTransform(o[0], o[1], o[2], o[3], o[4], o[5]) * ctm;
            } else if (token == "Do") {
                // PDF draws an image into the unit square, so mapping that square gives its area
                // on the page. Unflipped page coordinates grow upwards, which makes top() the
                // image's lower edge.
                facts.drawnImages << ctm.mapRect(QRectF(0, 0, 1, 1));
            }
            // A name is an operand, not an operator, so it leaves the collected numbers in place;
            // an operator uses them up.
            if (!token.startsWith('/'))
                operands.clear();
        }
    }
    facts.valid = true;
    return facts;
}

inline PdfFacts readPdfFacts(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same default facts as bytes that are not a PDF, with valid
    // false.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readPdfFacts(file.readAll());
}

} // namespace kavoru::test
