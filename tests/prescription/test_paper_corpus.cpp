// Every ordinary prescription prints whole and legible: a corpus of long prescriptions saved
// through the save's own path on every design in every language, read back from the PDF, and
// the contrast of every text the pages print.
#include "core/medicine_line.h"
#include "core/translations.h"
#include "prescription/designs/design_registry.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/kit/field_binding.h"
#include "prescription/paper/sheet_host.h"
#include "prescription/pdf_facts.h"
#include "prescription/printed_contrast.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "support/form_test.h"
#include "support/ui_test_support.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace kavoru;
using test::medicine;
using ui::DesignRegistry;
using ui::PrescriptionDesignScreen;

namespace {

// The colour that covers most of `box` (device pixels) of `picture`: what stands behind a text.
QColor ground(const QImage &picture, const QRect &box)
{
    QHash<QRgb, int> counts;
    const QRect inside = box.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb most = qRgb(255, 255, 255);
    int seen = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > seen) {
            seen = it.value();
            most = it.key();
        }
    return QColor(most);
}

// `ink` laid over `behind`.
QColor blended(const QColor &ink, const QColor &behind)
{
    const qreal a = ink.alphaF();
    return QColor::fromRgbF(ink.redF() * a + behind.redF() * (1 - a), ink.greenF() * a + behind.greenF() * (1 - a),
                            ink.blueF() * a + behind.blueF() * (1 - a));
}

// Every design in every language, as rows of a test.
void designsInEveryLanguage()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<QString>("language");
    for (const ui::DesignEntry *entry : DesignRegistry::entries())
        for (const char *language : {"en", "ps", "fa"})
            QTest::addRow("%s/%s", qPrintable(entry->name), language) << entry->number << QString::fromLatin1(language);
}

} // namespace

class TestPaperCorpus : public test::FormTest
{
    Q_OBJECT

    std::unique_ptr<PrescriptionDesignScreen> open(int design)
    {
        std::unique_ptr<PrescriptionDesignScreen> screen(DesignRegistry::create(design, m_db, std::nullopt));
        if (!screen || !test::waitLoaded(*screen))
            return {};
        return screen;
    }

private slots:
    // An ordinary prescription, long in every part, is saved and printed whole on every design
    // in every language: a 60-letter name, the program's own date, every reading, 45 lines of
    // complaint, diagnosis and advice, 30 medicines with long instructions. The save's own
    // check judges the pages it writes, so no refusal means every value printed whole.
    void ordinaryPrescriptionsPrintWhole_data() { designsInEveryLanguage(); }
    void ordinaryPrescriptionsPrintWhole()
    {
        QFETCH(int, design);
        QFETCH(QString, language);
        i18n::setLanguage(language, false);
        auto restore = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        const bool local = language != QLatin1String("en");
        auto screen = open(design);
        QVERIFY(screen);
        ui::PrescriptionDraft *draft = screen->draft();
        const auto note = [local](const QString &latin, const QString &pashto) {
            QStringList lines;
            for (int i = 1; i <= 45; ++i)
                lines << (local ? pashto : latin).arg(i);
            return lines.join(QLatin1Char('\n'));
        };
        draft->setField(Field::PatientName,
                        local ? QStringLiteral("محمد عبدالرحمن احمدزی خان د حاجي غلام نبي زوی له کندهار ښاره")
                              : QStringLiteral("Mohammad Abdul Rahman Ahmadzai Khan son of Haji Ghulam Nabi"));
        draft->setField(Field::Age, local ? QStringLiteral("۳۴ کاله، نارینه") : QStringLiteral("34 years, male"));
        draft->setField(Field::Weight, QStringLiteral("72.5"));
        draft->setField(Field::Bp, QStringLiteral("120/80"));
        draft->setField(Field::Temperature, QStringLiteral("37.2"));
        draft->setField(Field::Br, QStringLiteral("88"));
        draft->setField(Field::Rr, QStringLiteral("18"));
        draft->setField(Field::Spo2, QStringLiteral("97"));
        draft->setField(Field::Complaint, note(QStringLiteral("complaint %1: cough and fever since the morning"),
                                               QStringLiteral("شکایت %1: له سهاره ټوخی او تبه")));
        draft->setField(Field::Diagnosis, note(QStringLiteral("diagnosis %1: acute bronchitis, review"),
                                               QStringLiteral("تشخیص %1: حاد برونشیت، بیا کتنه")));
        draft->setField(Field::Parhez, note(QStringLiteral("advice %1: drink plenty of water and rest"),
                                            QStringLiteral("لارښوونه %1: ډېرې اوبه وڅښئ او آرام وکړئ")));
        for (int i = 1; i <= 30; ++i) {
            MedicineLine line = medicine(QStringLiteral("Medicine%1 Amoxicillin clavulanate").arg(i),
                                         QStringLiteral("1-0-1"), QStringLiteral("Antibiotics"));
            line.instruction =
                (local
                     ? QStringLiteral("له ډوډۍ وروسته د یو ګیلاس اوبو سره وخورئ، که زړه بدی وشي ډاکټر ته ووایاست %1 ")
                     : QStringLiteral("Take after food with a full glass of water; tell the doctor about any rash %1 "))
                    .arg(i)
                    .repeated(3)
                    .left(200);
            draft->addLine(line);
        }
        // What the design prints, as given (the save empties the form): every field its paper
        // has a box for (a design may keep a field it does not show, as Design Three its
        // weight), every medicine's name and instruction.
        QSet<Field> boxed;
        {
            const std::unique_ptr<ui::SheetHost> paper = screen->paperSheets();
            for (const QWidget *w : paper->findChildren<QWidget *>())
                if (const std::optional<Field> field = ui::sheet::markedField(w))
                    boxed << *field;
        }
        QStringList given;
        for (Field field : DesignRegistry::entry(design).traits.storage.heldFields)
            if (boxed.contains(field))
                given << draft->field(field);
        for (const MedicineLine &line : draft->lines())
            given << line.name << line.instruction;
        QSignalSpy succeeded(screen->session(), &ui::PrescriptionSession::saveSucceeded);
        QSignalSpy refused(screen->session(), &ui::PrescriptionSession::saveRefused);
        screen->session()->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + refused.count() == 1, 30000);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toStringList().join(", ")));
        const QString path = succeeded.first().first().toString();
        const test::PdfFacts pdf = test::readPdfFacts(path);
        QVERIFY(pdf.valid);
        QVERIFY(pdf.pageCount > 1);
        QVERIFY(pdf.drawsText);
        QCOMPARE(test::scalar(m_db, "SELECT COUNT(*) FROM prescription_items"), 30);

        // Every word of every value the design prints is read back from the PDF by another
        // reader (Pashto and Dari letters included, which copy as nothing unless each glyph is
        // mapped to its letter), and every medicine with its instruction.
        READ_PDF_TEXT(text, path, false);
        const QSet<QString> read = test::wordsOf(text);
        QStringList missing;
        for (const QString &value : std::as_const(given))
            for (const QString &word : test::wordsOf(value))
                if (!read.contains(word))
                    missing << word;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 words not read back, first: %2")
                                                   .arg(missing.size())
                                                   .arg(missing.mid(0, 12).join(QLatin1Char(' ')))));
    }

    // An instruction of 300 letters without a space (pasted from elsewhere) still prints
    // whole, broken where it must: the save's check, which also asks every text of a
    // medicine line to show whole, finds nothing cut.
    void anUnbrokenInstructionPrintsWhole_data()
    {
        QTest::addColumn<int>("design");
        for (const ui::DesignEntry *entry : DesignRegistry::entries())
            QTest::addRow("%s", qPrintable(entry->name)) << entry->number;
    }
    void anUnbrokenInstructionPrintsWhole()
    {
        QFETCH(int, design);
        auto screen = open(design);
        QVERIFY(screen);
        ui::PrescriptionDraft *draft = screen->draft();
        draft->setField(Field::PatientName, QStringLiteral("Zarmina"));
        MedicineLine line = medicine(QStringLiteral("Amoxicillin"), QStringLiteral("1-0-1"));
        line.instruction = QString(300, QLatin1Char('x'));
        draft->addLine(line);
        QSignalSpy succeeded(screen->session(), &ui::PrescriptionSession::saveSucceeded);
        QSignalSpy refused(screen->session(), &ui::PrescriptionSession::saveRefused);
        screen->session()->savePrescriptionDataAndExport();
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() + refused.count() == 1, 30000);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toStringList().join(", ")));
    }

    // Every text a prescription prints reads at a contrast of at least 4.5:1 against what the
    // page draws behind it, measured on the pages the save writes.
    void everyTextReads_data() { designsInEveryLanguage(); }
    void everyTextReads()
    {
        QFETCH(int, design);
        QFETCH(QString, language);
        i18n::setLanguage(language, false);
        auto restore = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        auto screen = open(design);
        QVERIFY(screen);
        ui::PrescriptionDraft *draft = screen->draft();
        draft->setField(Field::PatientName, QStringLiteral("Wali Khan Ahmadzai"));
        draft->setField(Field::Age, QStringLiteral("34 years, male"));
        draft->setField(Field::Weight, QStringLiteral("72"));
        draft->setField(Field::Bp, QStringLiteral("120/80"));
        draft->setField(Field::Temperature, QStringLiteral("37.2"));
        draft->setField(Field::Br, QStringLiteral("88"));
        draft->setField(Field::Rr, QStringLiteral("18"));
        draft->setField(Field::Spo2, QStringLiteral("97"));
        draft->setField(Field::Complaint, QStringLiteral("Cough and fever since the morning"));
        draft->setField(Field::Diagnosis, QStringLiteral("Acute bronchitis"));
        draft->setField(Field::Parhez, QStringLiteral("له غوړو خوړو ډډه وکړئ"));
        for (int i = 1; i <= 3; ++i) {
            MedicineLine line = test::medicine(QStringLiteral("Amoxicillin %1").arg(i), QStringLiteral("1-0-1"),
                                               i == 2 ? QStringLiteral("مسکن") : QStringLiteral("Antibiotics"));
            line.name2 = QStringLiteral("Augmentin");
            line.mg = QStringLiteral("625mg");
            line.timing = QStringLiteral("له ډوډۍ وروسته");
            line.instruction = QStringLiteral("له اوبو سره وخورئ");
            draft->addLine(line);
        }

        const PrintedPages printed = screen->capturePages();
        QVERIFY(!printed.isEmpty());
        QStringList faint;
        int runs = 0;
        for (int page = 0; page < printed.count(); ++page) {
            // What stands behind the text, on white paper.
            constexpr qreal kRatio = 3;
            QImage behind((printed.paper.pageSize(page) * kRatio).toSize(), QImage::Format_RGB32);
            behind.setDevicePixelRatio(kRatio);
            behind.fill(Qt::white);
            {
                QPainter painter(&behind);
                printed.paper.draw(page, painter, {.text = false});
            }
            for (const paper::Recording::TextRun &run : printed.paper.textRuns(page)) {
                // Words and numbers; a leader of dots or a lone mark is drawing, not text.
                if (!std::any_of(run.text.cbegin(), run.text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                    continue;
                ++runs;
                const QRect box = QRectF(run.box.topLeft() * kRatio, run.box.size() * kRatio).toAlignedRect();
                const QColor back = ground(behind, box);
                const double ratio = test::contrastRatio(blended(run.ink, back), back);
                if (ratio < 4.5)
                    faint << QStringLiteral("\"%1\" %2 on %3: %4:1")
                                 .arg(run.text.left(30), run.ink.name(QColor::HexArgb), back.name())
                                 .arg(ratio, 0, 'f', 2);
            }
        }
        QVERIFY(runs > 20);
        faint.removeDuplicates();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestPaperCorpus)
#include "test_paper_corpus.moc"
