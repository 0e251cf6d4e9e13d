#include "core/text_pdf.h"

#include "core/pdf_writer.h"

#include <QBuffer>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <private/qfontsubset_p.h>
#include <private/qpagedpaintdevice_p.h>
#include <private/qpdf_p.h>
#include <private/qtextengine_p.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace kavoru::pdf {
namespace {

// Qt's engine makes pages of whole points (595 x 842 for A4) and measures from their top edge;
// the page is set to the exact A4 afterwards, so the drawing moves up by the difference.
constexpr double kQtPageHeightPt = 842;

// Pictures are stored at most two pixels a logical pixel of the sheet (about 190 dots an inch
// on A4): a background photograph keeps its detail on paper at a fraction of the bytes.
constexpr qreal kPictureDensity = 2;

// For each font of the document (its object number), the characters each of its glyphs (its
// number in the font's subset) shows.
using GlyphTexts = std::map<int, std::map<int, QString>>;

// Qt's PDF engine maps a glyph to a character only when the font's character map leads to it,
// so the joined forms of Arabic-script letters without a presentation form of their own (ټ, ډ,
// ړ, ږ, ښ, ګ, ڼ, ۍ ...) and ligatures copy as nothing. This engine notes, for every glyph it
// draws, the characters the text gave it; the document's maps are written from those notes.
class TextPdfEngine : public QPdfEngine
{
public:
    QPdfEnginePrivate *data() { return static_cast<QPdfEnginePrivate *>(d_ptr.data()); }

    void drawTextItem(const QPointF &at, const QTextItem &textItem) override
    {
        QPdfEngine::drawTextItem(at, textItem);
        const auto &item = static_cast<const QTextItemInt &>(textItem);
        if (!item.chars || !item.logClusters || item.num_chars <= 0 || !item.fontEngine)
            return;
        const QFontSubset *font = data()->fonts.value(item.fontEngine->faceId(), nullptr);
        if (!font)
            return;
        std::map<int, Noted> &glyphs = m_notes[int(font->object_id)];
        const bool rightToLeft = item.flags & QTextItem::RightToLeft;
        const int count = item.glyphs.numGlyphs;
        const int first = item.logClusters[0];
        auto note = [&](int glyph, QString text, bool own) {
            const qsizetype inSubset = font->glyph_indices.indexOf(item.glyphs.glyphs[glyph]);
            // Direction marks, isolates and joiners show nothing; glyph 0 is the missing glyph.
            text.removeIf([](QChar c) { return c.category() == QChar::Other_Format || c.isSpace() || c < u' '; });
            if (inSubset <= 0 || text.isEmpty())
                return;
            // A glyph's own character wins over a cluster it stood first in, then the shorter.
            auto known = glyphs.find(int(inSubset));
            if (known == glyphs.end() || (own && !known->second.own)
                || (own == known->second.own && text.size() < known->second.text.size()))
                glyphs[int(inSubset)] = Noted{text, own};
        };
        for (int from = 0; from < item.num_chars;) {
            // A cluster: the characters sharing their first glyph, and its glyphs.
            int to = from + 1;
            while (to < item.num_chars && item.logClusters[to] == item.logClusters[from])
                ++to;
            const int glyphFrom = qBound(0, item.logClusters[from] - first, count);
            const int glyphTo = qBound(glyphFrom, to < item.num_chars ? item.logClusters[to] - first : count, count);
            const int chars = to - from;
            if (glyphTo - glyphFrom == chars) {
                for (int g = glyphFrom; g < glyphTo; ++g)
                    note(g, QString(item.chars[from + g - glyphFrom]), true);
            } else if (glyphTo > glyphFrom) {
                // A ligature, or a letter drawn as a base and marks: the widest glyph shows the
                // cluster. Readers put right-to-left text into reading order character by
                // character, a glyph's characters too: they are given in drawing order.
                int widest = glyphFrom;
                for (int g = glyphFrom + 1; g < glyphTo; ++g)
                    if (item.glyphs.advances[g] > item.glyphs.advances[widest])
                        widest = g;
                QString text(item.chars + from, chars);
                if (rightToLeft)
                    std::reverse(text.begin(), text.end());
                note(widest, text, false);
            }
            from = to;
        }
    }

    // What each font's glyphs show, as noted.
    GlyphTexts texts() const
    {
        GlyphTexts texts;
        for (const auto &[font, glyphs] : m_notes)
            for (const auto &[glyph, noted] : glyphs)
                texts[font][glyph] = noted.text;
        return texts;
    }

private:
    struct Noted {
        QString text;
        bool own = false; // the glyph showed this character alone
    };
    std::map<int, std::map<int, Noted>> m_notes;
};

// Hands painters the engine above, with the page layout and pages of a PDF writer.
class TextPdfDevice : public QPagedPaintDevice
{
    class Layout : public QPagedPaintDevicePrivate
    {
    public:
        explicit Layout(TextPdfEngine *engine)
            : m_engine(engine)
        { }
        bool setPageLayout(const QPageLayout &layout) override
        {
            m_engine->setPageLayout(layout);
            return pageLayout().isEquivalentTo(layout);
        }
        bool setPageSize(const QPageSize &size) override
        {
            m_engine->setPageSize(size);
            return pageLayout().pageSize().isEquivalentTo(size);
        }
        bool setPageOrientation(QPageLayout::Orientation orientation) override
        {
            m_engine->setPageOrientation(orientation);
            return pageLayout().orientation() == orientation;
        }
        bool setPageMargins(const QMarginsF &margins, QPageLayout::Unit units) override
        {
            m_engine->setPageMargins(margins, units);
            return pageLayout().margins() == margins && pageLayout().units() == units;
        }
        QPageLayout pageLayout() const override { return m_engine->pageLayout(); }

    private:
        TextPdfEngine *m_engine;
    };

public:
    TextPdfDevice(TextPdfEngine *engine, QIODevice *out)
        : QPagedPaintDevice(new Layout(engine))
        , m_engine(engine)
    {
        engine->data()->outDevice = out;
        // One unit a point.
        engine->setResolution(72);
    }
    QPaintEngine *paintEngine() const override { return m_engine; }
    bool newPage() override { return m_engine->newPage(); }

protected:
    int metric(PaintDeviceMetric metric) const override { return m_engine->metric(metric); }

private:
    TextPdfEngine *m_engine;
};

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

QByteArray utf16Hex(const QString &text)
{
    QByteArray hex;
    for (QChar c : text)
        hex += hex4(c.unicode());
    return hex;
}

// A ToUnicode map of `glyphs` (glyph -> UTF-16 hex), in the form Qt writes its own.
QByteArray toUnicodeMap(const std::map<int, QByteArray> &glyphs)
{
    QByteArray map = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n"
                     "<0000> <FFFF>\n"
                     "endcodespacerange\n";
    // At most 100 entries a block.
    auto entry = glyphs.cbegin();
    for (std::size_t left = glyphs.size(); left > 0;) {
        const std::size_t block = std::min<std::size_t>(100, left);
        map += QByteArray::number(qulonglong(block)) + " beginbfchar\n";
        for (std::size_t i = 0; i < block; ++i, ++entry)
            map += '<' + hex4(uint(entry->first)) + "> <" + entry->second + ">\n";
        map += "endbfchar\n";
        left -= block;
    }
    map += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return map;
}

// The glyphs Qt's own map gives characters: its ranges "<from> <to> <first>" and
// "<from> <to> [<each> ...]".
std::map<int, QByteArray> readToUnicode(const QByteArray &map)
{
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]{4})> <([0-9A-Fa-f]{4})> (<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression each(QStringLiteral("<([0-9A-Fa-f]+)>"));
    std::map<int, QByteArray> glyphs;
    for (auto match = range.globalMatch(QString::fromLatin1(map)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const int from = m.captured(1).toInt(nullptr, 16);
        const int to = m.captured(2).toInt(nullptr, 16);
        const QString value = m.captured(3);
        if (value.startsWith(QLatin1Char('['))) {
            int g = from;
            for (auto part = each.globalMatch(value); part.hasNext() && g <= to; ++g)
                glyphs[g] = part.next().captured(1).toUpper().toLatin1();
        } else {
            const uint first = value.mid(1, value.size() - 2).toUInt(nullptr, 16);
            for (int g = from; g <= to; ++g)
                glyphs[g] = hex4(first + uint(g - from));
        }
    }
    glyphs.erase(0);
    return glyphs;
}

// Six capital letters naming a subset font, made from a number as Qt makes them.
QString subsetTagOf(int number)
{
    QString tag = QStringLiteral("Q");
    for (int i = 0; i < 5; ++i) {
        tag += QChar(u'A' + number % 26);
        number /= 26;
    }
    return tag;
}

bool isPresentationForm(uint c)
{
    return (c >= 0xFB00 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// One indirect object of the document: its dictionary (or other value) and its stream.
struct Object {
    QByteArray value;  // up to the stream or "endobj"
    QByteArray stream; // "stream\n...endstream\n", or empty
};

QByteArray pdfNumber(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// Qt's document made the same whatever the process: Qt writes its fonts in the order of a hash
// whose seed differs from one run of the program to the next, and numbers their objects as it
// goes, and puts the time into the document's information. Here the objects are numbered in
// the order they are reached from the document's root, written in that order, the information
// holds the title alone, each font's glyphs are mapped to their characters (`texts`), and each
// page is exactly A4.
QByteArray finishDocument(const QByteArray &pdf, const GlyphTexts &texts, const QString &title)
{
    auto fail = [] { throw PdfError(QStringLiteral("the PDF engine wrote a document of an unknown form")); };
    const qsizetype startXref = pdf.lastIndexOf("startxref\n");
    if (startXref < 0)
        fail();
    const qsizetype xrefAt = pdf.mid(startXref + 10, 24).split('\n').value(0).trimmed().toLongLong();
    if (xrefAt <= 0 || xrefAt >= startXref || !pdf.mid(xrefAt).startsWith("xref\n0 "))
        fail();
    const qsizetype sizeEnd = pdf.indexOf('\n', xrefAt + 7);
    const int size = pdf.mid(xrefAt + 7, sizeEnd - xrefAt - 7).toInt();
    const qsizetype entries = sizeEnd + 1;
    if (size < 2 || entries + 20 * size > startXref)
        fail();

    // Each object reaches to the next one (or the table).
    std::vector<std::pair<qint64, int>> byOffset;
    for (int n = 1; n < size; ++n) {
        const qint64 offset = pdf.mid(entries + 20 * n, 10).toLongLong();
        if (offset > 0)
            byOffset.emplace_back(offset, n);
    }
    if (byOffset.empty())
        fail();
    std::sort(byOffset.begin(), byOffset.end());
    const QByteArray header = pdf.left(byOffset.front().first);
    std::map<int, Object> objects;
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        const auto [offset, n] = byOffset[i];
        const qint64 end = i + 1 < byOffset.size() ? byOffset[i + 1].first : xrefAt;
        QByteArray text = pdf.mid(offset, end - offset);
        const QByteArray opening = QByteArray::number(n) + " 0 obj\n";
        if (!text.startsWith(opening))
            fail();
        text.remove(0, opening.size());
        Object object;
        const qsizetype stream = text.indexOf(">>\nstream\n");
        if (stream >= 0) {
            object.value = text.left(stream + 3);
            object.stream = text.mid(stream + 3);
        } else {
            object.value = text;
        }
        objects[n] = object;
    }
    const QByteArray trailer = pdf.mid(pdf.indexOf("trailer\n", entries), startXref);
    static const QRegularExpression infoRef(QStringLiteral("/Info (\\d+) 0 R"));
    static const QRegularExpression rootRef(QStringLiteral("/Root (\\d+) 0 R"));
    const int info = infoRef.match(QString::fromLatin1(trailer)).captured(1).toInt();
    const int root = rootRef.match(QString::fromLatin1(trailer)).captured(1).toInt();
    if (!objects.count(info) || !objects.count(root))
        fail();

    // The information: the title, the program, Qt; no time.
    objects[info].value = "<<\n/Title <FEFF" + utf16Hex(title) + ">\n/Creator (Kavoru System)\n/Producer (Qt "
                          + QByteArray(QT_VERSION_STR) + ")\n>>\nendobj\n";
    objects[info].stream.clear();

    // The fonts' character maps.
    static const QRegularExpression toUnicodeRef(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    for (const auto &[font, glyphs] : texts) {
        const auto found = objects.find(font);
        if (found == objects.end())
            continue;
        const int mapObject = toUnicodeRef.match(QString::fromLatin1(found->second.value)).captured(1).toInt();
        const auto mapFound = objects.find(mapObject);
        if (mapFound == objects.end())
            continue;
        Object &map = mapFound->second;
        std::map<int, QByteArray> merged = readToUnicode(map.stream);
        // Qt's own entry stands unless it is missing or a presentation form (a joined or
        // ligated form that searches and screen readers do not take for the letters).
        for (const auto &[glyph, text] : glyphs) {
            const auto own = merged.find(glyph);
            if (own == merged.end() || isPresentationForm(own->second.left(4).toUInt(nullptr, 16)))
                merged[glyph] = utf16Hex(text);
        }
        const QByteArray written = toUnicodeMap(merged);
        map.value = "<< /Length " + QByteArray::number(written.size()) + " >>\n";
        map.stream = "stream\n" + written + "\nendstream\nendobj\n";
    }

    // Exact A4.
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 [0-9.]+ [0-9.]+\\]"));
    const QString a4 =
        QStringLiteral("/MediaBox [0 0 %1 %2]")
            .arg(QString::fromLatin1(pdfNumber(kA4WidthPt)), QString::fromLatin1(pdfNumber(kA4HeightPt)));
    for (auto &[n, object] : objects) {
        if (object.value.contains("/Type /Page\n"))
            object.value = QString::fromLatin1(object.value).replace(mediaBox, a4).toLatin1();
    }

    // New numbers in the order the objects are reached: the information, then from the root.
    static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
    std::map<int, int> renumbered;
    std::function<void(int)> reach = [&](int n) {
        if (!objects.count(n) || renumbered.count(n))
            return;
        renumbered[n] = int(renumbered.size()) + 1;
        if (n == info)
            return;
        for (auto match = reference.globalMatch(QString::fromLatin1(objects[n].value)); match.hasNext();)
            reach(match.next().captured(1).toInt());
    };
    reach(info);
    reach(root);
    for (const auto &[n, object] : objects)
        reach(n);

    static const QRegularExpression subsetTag(QStringLiteral("/FontName /[A-Z]{6}\\+"));
    std::vector<int> order(renumbered.size());
    for (const auto &[n, number] : renumbered)
        order[std::size_t(number - 1)] = n;
    QByteArray out = header;
    std::vector<qint64> offsets;
    for (int n : order) {
        const Object &object = objects[n];
        offsets.push_back(out.size());
        out += QByteArray::number(renumbered[n]) + " 0 obj\n";
        if (n == info) {
            out += object.value;
            continue;
        }
        QString value = QString::fromLatin1(object.value);
        // A subset font's tag, which Qt makes from the number of its descriptor.
        if (value.contains(QLatin1String("/Type /FontDescriptor")))
            value.replace(subsetTag, QStringLiteral("/FontName /%1+").arg(subsetTagOf(renumbered[n])));
        qsizetype last = 0;
        for (auto match = reference.globalMatch(value); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const auto to = renumbered.find(m.captured(1).toInt());
            out += value.mid(last, m.capturedStart() - last).toLatin1();
            out += to != renumbered.end() ? QByteArray::number(to->second) + " 0 R" : m.captured(0).toLatin1();
            last = m.capturedEnd();
        }
        out += value.mid(last).toLatin1();
        out += object.stream;
    }
    const qint64 table = out.size();
    out += "xref\n0 " + QByteArray::number(qulonglong(offsets.size() + 1)) + "\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<<\n/Size " + QByteArray::number(qulonglong(offsets.size() + 1)) + "\n/Info "
           + QByteArray::number(renumbered[info]) + " 0 R\n/Root " + QByteArray::number(renumbered[root])
           + " 0 R\n>>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

} // namespace

void drawFitted(const paper::Recording &recording, int page, QPainter &painter, const QRectF &area,
                const paper::DrawOptions &options)
{
    const QSizeF size = recording.pageSize(page);
    if (size.isEmpty() || area.isEmpty())
        return;
    const qreal scale = std::min(area.width() / size.width(), area.height() / size.height());
    painter.save();
    painter.translate(area.x() + (area.width() - size.width() * scale) / 2,
                      area.y() + (area.height() - size.height() * scale) / 2);
    painter.scale(scale, scale);
    recording.draw(page, painter, options);
    painter.restore();
}

QByteArray textPages(const paper::Recording &recording, const QString &title)
{
    if (recording.isEmpty())
        throw PdfError(QStringLiteral("there is no page to write"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextPdfEngine engine;
    {
        TextPdfDevice device(&engine, &buffer);
        device.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&device))
            throw PdfError(QStringLiteral("the PDF engine could not be started"));
        for (int page = 0; page < recording.pageCount(); ++page) {
            if (page > 0 && !device.newPage())
                throw PdfError(QStringLiteral("the PDF engine took no further page"));
            painter.save();
            painter.translate(0, kQtPageHeightPt - kA4HeightPt);
            drawFitted(recording, page, painter, QRectF(0, 0, kA4WidthPt, kA4HeightPt), {.pictureDensity = kPictureDensity});
            painter.restore();
        }
        if (!painter.end())
            throw PdfError(QStringLiteral("the PDF engine did not finish the document"));
    }
    return finishDocument(buffer.data(), engine.texts(), title.simplified());
}

} // namespace kavoru::pdf
