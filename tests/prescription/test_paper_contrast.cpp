// Every text a prescription prints reads at a contrast of at least 4.5:1 against what the page
// draws behind it, on every design in every language: measured on the pages the save writes.
#include "core/medicine_line.h"
#include "core/translations.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/draft/prescription_draft.h"
#include "prescription/printed_contrast.h"
#include "prescription/prescription_test_support.h"
#include "prescription/session/prescription_session.h"
#include "support/form_test.h"
#include "support/ui_test_support.h"

#include <QPainter>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace kavoru;
using ui::DesignRegistry;

namespace {

// The colour that covers most of `box` (device pixels) of `picture`: what stands behind a text.
QColor ground(const QImage &picture, const QRect &box)
{
    // Colours are counted exactly, so the blended pixels along an edge each count for themselves
    // and seldom outweigh a flat area. With 70 blue and 30 white pixels in the box, the answer is
    // blue.
    QHash<QRgb, int> counts;
    // A box wholly off the picture gives an empty rectangle, the loops do not run, and white is
    // returned.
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
    // Contrast depends on the colour seen, not on the ink alone: black at an alpha of 0.6 over
    // white gives 0 * 0.6 + 1 * 0.4 = 0.4 in each channel, a mid grey. Opaque ink comes back
    // unchanged.
    const qreal a = ink.alphaF();
    return QColor::fromRgbF(ink.redF() * a + behind.redF() * (1 - a), ink.greenF() * a + behind.greenF() * (1 - a),
                            ink.blueF() * a + behind.blueF() * (1 - a));
}

} // namespace

class TestPaperContrast : public test::FormTest
{
    Q_OBJECT

private slots:
    void everyTextReads_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("language");
        for (const ui::DesignEntry *entry : DesignRegistry::entries())
            for (const char *language : {"en", "ps", "fa"})
                QTest::addRow("%s/%s", qPrintable(entry->name), language)
                    << entry->number << QString::fromLatin1(language);
    }
    void everyTextReads()
    {
        QFETCH(int, design);
        QFETCH(QString, language);
        i18n::setLanguage(language, false);
        // Declared before the screen and so destroyed after it: the screen is gone by the time the
        // language goes back to English, also after a failed check.
        auto restore = qScopeGuard([] { i18n::setLanguage(QStringLiteral("en"), false); });
        std::unique_ptr<ui::PrescriptionDesignScreen> screen(DesignRegistry::create(design, m_db, std::nullopt));
        // The test for null comes first, so a design that could not be created fails here instead
        // of being dereferenced.
        QVERIFY(screen && test::waitLoaded(*screen));
        ui::PrescriptionDraft *draft = screen->draft();
        // The fields are filled so that their texts are among the runs measured below.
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
            // Latin and Pashto texts are mixed within the lines, so both scripts are measured
            // whatever the language of the row.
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
        // Counts the texts really measured, so that pages without any cannot pass.
        int runs = 0;
        for (int page = 0; page < printed.count(); ++page) {
            // What stands behind the text, on white paper.
            constexpr qreal kRatio = 3;
            // Three device pixels per logical one: a page of 794 x 1123 becomes a picture of 2382
            // x 3369. The finer picture gives small boxes enough pixels for a clear majority.
            QImage behind((printed.paper.pageSize(page) * kRatio).toSize(), QImage::Format_RGB32);
            behind.setDevicePixelRatio(kRatio);
            behind.fill(Qt::white);
            {
                // The painter has its own block because it must end before the pixels are read.
                // Text is left out, otherwise the ink of bold or dense words could be taken for
                // the ground.
                QPainter painter(&behind);
                printed.paper.draw(page, painter, {.text = false});
            }
            for (const paper::Recording::TextRun &run : printed.paper.textRuns(page)) {
                // Words and numbers; a leader of dots or a lone mark is drawing, not text.
                if (!std::any_of(run.text.cbegin(), run.text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                    continue;
                ++runs;
                // Text boxes are in logical units while ground() reads device pixels, hence the
                // scaling. Rounding goes outwards: a box from 10.5 to 30.5 scales to 31.5 to 91.5
                // and covers 31 to 92.
                const QRect box = QRectF(run.box.topLeft() * kRatio, run.box.size() * kRatio).toAlignedRect();
                const QColor back = ground(behind, box);
                // The ratio runs from 1 for equal colours to 21 for black on white.
                const double ratio = test::contrastRatio(blended(run.ink, back), back);
                // Faint texts are gathered rather than failing at once, so one run names them all
                // with their colours and ratio.
                if (ratio < 4.5)
                    faint << QStringLiteral("\"%1\" %2 on %3: %4:1")
                                 .arg(run.text.left(30), run.ink.name(QColor::HexArgb), back.name())
                                 .arg(ratio, 0, 'f', 2);
            }
        }
        QVERIFY(runs > 20);
        // A text repeated in the same colours gives the same line again, and one mention is
        // enough.
        faint.removeDuplicates();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestPaperContrast)
#include "test_paper_contrast.moc"
