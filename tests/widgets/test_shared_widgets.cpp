/*
 * Checks the shared widgets one by one: what they report, where they put their parts and, for
 * shadows, colours and text direction, which pixels they draw. Each test builds its own widgets
 * and needs only the theme and language that initTestCase sets up. Drawing tests render into
 * images and compare them with a reference or look for ink, while layout tests use sizes that can
 * be worked out by hand. Tests that switch the application's layout direction set it back to left
 * to right, since later tests share it.
 */
#include "support/ui_test_support.h"
#include "widgets/blur_overlay.h"
#include "widgets/card_edit_dialog.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/icon_text_button.h"
#include "widgets/message_dialog.h"
#include "widgets/page_header.h"
#include "widgets/soft_shadow.h"
#include "widgets/suggestion_box.h"
#include "widgets/text_box.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

using namespace kavoru;

// Slots ending in _data fill the table for the test of the same name, which QtTest then runs once
// for each row.
class TestSharedWidgets : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
private slots:
    void initTestCase() { test::initUiTests(); }

    void suggestionBoxFiltersAndChooses()
    {
        ui::SuggestionBox box;
        // Each entry pairs a label, which is shown and searched, with a value, which is handed
        // out. The values are a string different from its label, one equal to it, and a number.
        box.setEntries({{QStringLiteral("Antibiotics - Amoxicillin (Amoxil)"), QStringLiteral("Amoxicillin")},
                        {QStringLiteral("Paracetamol"), QStringLiteral("Paracetamol")},
                        {QStringLiteral("پاراسیټامول"), 7}});
        box.show();
        box.activateWindow();
        // The key presses and the list need the box in the active window, so the test waits for
        // that before setting the focus.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.setFocus();
        QCOMPARE(box.matchingLabels().size(), 3); // empty text: everything
        // The match ignores case and may begin inside the label: "AMOX" finds the entry that
        // starts with "Antibiotics".
        QTest::keyClicks(&box, QStringLiteral("AMOX"));
        QCOMPARE(box.matchingLabels(), QStringList{QStringLiteral("Antibiotics - Amoxicillin (Amoxil)")});
        QTRY_VERIFY(box.suggestionsVisible());

        QSignalSpy chosen(&box, &ui::SuggestionBox::entryChosen);
        // Highlighting the row and pressing Enter, as the user would.
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(chosen.count(), 1);
        // The second argument of the signal is the value, while the box itself goes on showing the
        // label.
        QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("Amoxicillin"));
        QCOMPARE(box.text(), QStringLiteral("Antibiotics - Amoxicillin (Amoxil)"));
        QCOMPARE(box.chosenValue().toString(), QStringLiteral("Amoxicillin"));
        QVERIFY(!box.suggestionsVisible());
        // Removing the last bracket leaves a text that still begins the label, yet it no longer
        // counts as the chosen entry.
        QTest::keyClick(&box, Qt::Key_Backspace); // an edit forgets the choice
        QVERIFY(!box.chosenValue().isValid());

        // Escape closes the list and chooses nothing.
        QTest::keyClick(&box, Qt::Key_Down);
        QVERIFY(box.suggestionsVisible());
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.suggestionsVisible());
        // Still the one choice made with Enter; Escape has added none.
        QCOMPARE(chosen.count(), 1);

        box.clear();
        // Three letters from the middle of the Pashto label are enough to find it.
        box.insert(QStringLiteral("سیټ"));
        QCOMPARE(box.matchingLabels(), QStringList{QStringLiteral("پاراسیټامول")});
        // Choosing by label sends the same signal as the keyboard, here with the number 7. A label
        // that is not in the list is refused with false.
        QVERIFY(box.chooseLabel(QStringLiteral("پاراسیټامول")));
        QCOMPARE(chosen.last().at(1).toInt(), 7);
        QVERIFY(!box.chooseLabel(QStringLiteral("nothing")));
    }

    void flowLayoutWrapsToTheEnd()
    {
        QWidget host;
        host.setLayoutDirection(Qt::LeftToRight);
        // The spacing is 10, and trailing alignment puts each row at the end of the reading
        // direction.
        auto *flow = new ui::FlowLayout(&host, 10, Qt::AlignTrailing);
        QList<QPushButton *> buttons;
        for (int i = 0; i < 3; ++i) {
            auto *b = new QPushButton(QStringLiteral("Button number %1").arg(i), &host);
            b->setFixedSize(120, 30);
            flow->addWidget(b);
            buttons << b;
        }
        // Three buttons and two gaps take 3 × 120 + 2 × 10 = 380 of 400, so the row starts at 20.
        // The last button covers 280 to 399, as right() is the last pixel inside.
        flow->setGeometry(QRect(0, 0, 400, 200));
        QCOMPARE(buttons[2]->geometry().right(), 399); // one row, flush with the end
        QCOMPARE(buttons[0]->y(), buttons[2]->y());
        QCOMPARE(flow->heightForWidth(400), 30);
        // Two buttons take 250 of 260 and a third would need 380, so it wraps. The second row
        // starts at 30 + 10 = 40, and the total height is 30 + 10 + 30 = 70.
        flow->setGeometry(QRect(0, 0, 260, 200));
        QCOMPARE(buttons[2]->y(), 40); // wrapped onto a second line, 10 apart
        QCOMPARE(buttons[2]->geometry().right(), 259);
        QCOMPARE(flow->heightForWidth(260), 70);
        host.setLayoutDirection(Qt::RightToLeft);
        // Mirrored, the 380 pixels start at 0: the last button is at 0, the middle one at 130 and
        // the first at 260. setGeometry is called again to lay the buttons out for the new
        // direction.
        flow->setGeometry(QRect(0, 0, 400, 200));
        // Right to left the group sits at the left edge, first button rightmost.
        QCOMPARE(buttons[0]->x(), 260);
        QCOMPARE(buttons[2]->x(), 0);
    }

    void blurOverlaySoftensEdges()
    {
        QImage sharp(40, 40, QImage::Format_ARGB32_Premultiplied);
        sharp.fill(Qt::white);
        // The right half becomes black, so the sharp border lies between columns 19 and 20.
        for (int y = 0; y < 40; ++y)
            for (int x = 20; x < 40; ++x)
                sharp.setPixel(x, y, qRgb(0, 0, 0));
        const QImage soft = ui::BlurOverlay::blurred(sharp, 5);
        QCOMPARE(soft.size(), sharp.size());
        // Column 19 was pure white; a grey well away from both ends shows that the blur has mixed
        // the two halves.
        const int edge = qRed(soft.pixel(19, 20));
        QVERIFY2(edge > 40 && edge < 215, qPrintable(QString::number(edge)));
        // The outermost columns are too far from the border to be touched and must keep their pure
        // white and black.
        QCOMPARE(qRed(soft.pixel(0, 20)), 255);
        QCOMPARE(qRed(soft.pixel(39, 20)), 0);

        QWidget page;
        page.resize(300, 200);
        auto *overlay = new ui::BlurOverlay(&page, 5, QColor(0, 0, 0, 77));
        auto *card = new QPushButton(QStringLiteral("card"));
        overlay->setContent(card);
        page.show();
        overlay->showOver();
        QCOMPARE(overlay->geometry(), page.rect());
        QCOMPARE(card->geometry().center(), page.rect().center());
        // showOver is not called again: the overlay has to follow the page's size by itself.
        page.resize(500, 300);
        QTRY_COMPARE(overlay->size(), QSize(500, 300));
    }

    // The shadow drawn in nine pieces from its small tile has the very pixels of the whole
    // shape blurred at once, at the sheets' and the cards' sizes, at the smallest size the
    // tile serves and below it; also drawn at three device pixels per pixel, as the capture
    // for the PDF draws it.
    void softShadowMatchesTheWholeBlur_data()
    {
        QTest::addColumn<int>("cornerRadius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<int>("pad");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scale");
        // The sheets: black at 10 %, blur 18.4, pad 30 (reach 27: the tile serves 55 and up).
        QTest::newRow("A4 sheet") << 0 << 18.4 << 30 << QSize(794, 1123) << 1;
        QTest::newRow("narrow sheet") << 0 << 18.4 << 30 << QSize(321, 454) << 1;
        QTest::newRow("smallest tiled") << 0 << 18.4 << 30 << QSize(55, 55) << 1;
        // The width of 54 falls short of the 55 the tile needs, although the height of 300 would
        // do; one short side is enough to leave the tile.
        QTest::newRow("below the tile") << 0 << 18.4 << 30 << QSize(54, 300) << 1;
        QTest::newRow("sheet, captured") << 0 << 18.4 << 30 << QSize(200, 283) << 3;
        // Design Five's card: rounded 10, blur 11.5, pad 10 (the blur reaches past the pad).
        QTest::newRow("card") << 10 << 11.5 << 10 << QSize(700, 96) << 1;
        QTest::newRow("card, smallest tiled") << 10 << 11.5 << 10 << QSize(57, 57) << 1;
        QTest::newRow("card, captured") << 10 << 11.5 << 10 << QSize(240, 80) << 3;
    }
    void softShadowMatchesTheWholeBlur()
    {
        QFETCH(int, cornerRadius);
        QFETCH(qreal, blur);
        QFETCH(int, pad);
        QFETCH(QSize, size);
        QFETCH(int, scale);
        // An alpha of 26 out of 255 is about 10 %.
        const QColor color(17, 34, 64, 26);
        const ui::SoftShadow shadow(cornerRadius, color, blur, pad);
        // The pad is added on all four sides: the A4 sheet of 794 × 1123 with pad 30 gives an area
        // of 854 × 1183.
        const QSize area = size + QSize(2 * pad, 2 * pad);
        const QPoint at(7, 5);
        // The canvas is 14 wider and 10 higher than the area, which starts at (7, 5). That leaves
        // an equal empty margin around it, where paint straying outside the area would show up in
        // the comparison.
        auto canvas = [&] {
            QImage image((area + QSize(14, 10)) * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        QImage pieces = canvas();
        {
            // The block ends the painter before the image is compared.
            QPainter p(&pieces);
            p.scale(scale, scale);
            // paint takes the rectangle of the shape itself, whereas drawImage below takes the
            // corner of the padded area. With pad 30 the shape starts at (37, 35) and the area at
            // (7, 5), so both land on the same pixels.
            shadow.paint(p, QRect(at + QPoint(pad, pad), size));
        }
        QImage whole = canvas();
        {
            QPainter p(&whole);
            p.scale(scale, scale);
            p.drawImage(at, shadow.image(size));
        }
        // The reference is what the sheets drew before: the shape blurred as one image.
        QImage reference(area, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRect(QPoint(pad, pad), size), cornerRadius, cornerRadius);
        }
        // The two comparisons form a chain: the whole image equals the reference blur, and the
        // pieces equal the whole image. Both are exact, with no tolerance for rounding.
        QCOMPARE(shadow.image(size), ui::BlurOverlay::blurred(reference, blur));
        // Two empty canvases would be equal as well, hence the look at the middle pixel
        // afterwards.
        QCOMPARE(pieces, whole);
        // Something was drawn: the middle of the area is shadowed.
        QVERIFY(qAlpha(pieces.pixel((at.x() + area.width() / 2) * scale, (at.y() + area.height() / 2) * scale)) > 0);
    }

    void messageAndConfirmDialogs()
    {
        QWidget parent;
        parent.show();
        bool closed = false;
        // The callback only sets a flag, which the test awaits after the click, as it may run
        // later than the click itself.
        ui::MessageDialog::show(&parent, ui::MessageDialog::Kind::Error, QStringLiteral("Error"),
                                QStringLiteral("Could not save"), [&] { closed = true; });
        auto *message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        QVERIFY(message);
        QCOMPARE(message->messageText(), QStringLiteral("Could not save"));
        QVERIFY(message->width() <= 368);
        QVERIFY(test::controlsWithoutAccessibleName(message).isEmpty());
        message->button()->click();
        QTRY_VERIFY(closed);

        int confirmed = 0;
        // A counter instead of a flag, so that a second call of the callback would be noticed: No
        // must leave it at 0, and Yes in the next dialog must raise it to exactly 1.
        ui::ConfirmDialog::ask(&parent, QStringLiteral("Delete?"), QStringLiteral("Sure (1)"), QStringLiteral("No"),
                               QStringLiteral("Yes"), [&] { ++confirmed; });
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QVERIFY(confirm->maximumWidth() <= 368);
        confirm->noButton()->click();
        QCOMPARE(confirmed, 0);
        ui::ConfirmDialog::ask(&parent, QStringLiteral("Delete?"), QStringLiteral("Sure (1)"), QStringLiteral("No"),
                               QStringLiteral("Yes"), [&] { ++confirmed; });
        QTRY_VERIFY(test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog")));
        test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))->yesButton()->click();
        QCOMPARE(confirmed, 1);
    }

    // Names, titles and messages the clinic typed are shown as written, markup and all.
    void markupShowsAsWritten()
    {
        // One text with a simple tag and one with attributes and a picture; each is used as a
        // title or name in some widgets and as a message or caption in others.
        const QString bold = QStringLiteral("<b>Dr. Ali</b>");
        const QString big = QStringLiteral("<font color=red size=7>Big</font> <img src=\"x.png\">");
        QWidget parent;
        parent.show();
        ui::MessageDialog::show(&parent, ui::MessageDialog::Kind::Error, bold, big);
        auto *message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        QVERIFY(message);
        ui::ConfirmDialog::ask(&parent, bold, big, QStringLiteral("No"), QStringLiteral("Yes"), [] {});
        auto *confirm = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        // This dialog is never opened. That is enough here, because labelsNotShowing also looks at
        // hidden labels.
        auto *edit = new ui::CardEditDialog(&parent, bold, QStringLiteral("Save"));
        edit->addField(big, new QLineEdit);
        ui::PageHeader header;
        header.setTitle(bold);
        ui::IconTextButton button(QStringLiteral("person"), Qt::black);
        button.setLabel(big);
        ui::ElidedLabel elided;
        elided.setText(bold);
        const QList<QWidget *> shown{message, confirm, edit, &header, &button};
        // Each widget is searched for both texts. A widget that holds only one of them passes for
        // the other, since a label without the text is not reported.
        for (QWidget *root : shown) {
            for (const QString &written : {bold, big})
                QVERIFY2(test::labelsNotShowing(root, written).isEmpty(),
                         qPrintable(test::labelsNotShowing(root, written).join(u'\n')));
        }
        // The search covers the children of a widget but not the widget itself, so the elided
        // label is checked directly. The header's title is compared in full, which also proves
        // that it is there at all.
        QCOMPARE(test::shownText(&elided), bold);
        QCOMPARE(test::shownText(header.titleLabel()), bold);
        message->button()->click();
        confirm->noButton()->click();
        delete edit;
    }

    void plainToolTip_data()
    {
        QTest::addColumn<QString>("text");
        // Plain text must pass through as unchanged as markup does. The later rows add what a
        // conversion easily alters: comparison signs, an entity that must not turn into a lone
        // ampersand, and a line break with repeated spaces.
        QTest::newRow("plain") << "C:\\Clinic\\clinic.db";
        QTest::newRow("bold") << "<b>Dr. Ali</b>";
        QTest::newRow("picture") << "<img src=\"http://example.invalid/x.png\">";
        QTest::newRow("comparison") << "a < b > c";
        QTest::newRow("ampersand entity") << "<i>&amp;</i>";
        QTest::newRow("line break and spaces") << "<u>one</u>\ntwo   three";
        QTest::newRow("pashto") << QStringLiteral("<b>ډاکټر</b>");
    }
    void plainToolTip()
    {
        QFETCH(QString, text);
        // AutoText lets Qt decide whether the tool tip is markup, so the result must read as the
        // original whichever way it decides.
        QCOMPARE(test::shownText(ui::plainToolTip(text), Qt::AutoText), text);
    }

    // Every symbol the code asks for by name is in the bundled set.
    void iconsUsedInCodeExist()
    {
        // The test reads the program's sources, so the variable must name the source root; it
        // fails when the variable is unset or empty.
        const QString root = qEnvironmentVariable("KAVORU_SOURCE_DIR");
        QVERIFY(!root.isEmpty());
        // Finds only names written as a literal in the first argument, such as
        // icon(QStringLiteral("star")). A name passed in a variable is not seen, nor is one in a
        // header, as only .cpp files are read.
        static const QRegularExpression call(
            QStringLiteral(R"re(\b(?:icon|iconPixmap|IconTextButton)\(\s*QStringLiteral\("([a-z0-9_]+)"\))re"));
        QStringList missing;
        int found = 0;
        QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto matches = call.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                ++found;
                if (!QFile::exists(QStringLiteral(":/icons/%1.svg").arg(name)))
                    missing << name + QStringLiteral(" in ") + it.fileName();
            }
        }
        // Counts calls, not different names. Without this check, a pattern or folder that no
        // longer matches would leave the missing list empty and the test would pass.
        QVERIFY(found > 20);
        // The check marks and arrows the style sheet draws.
        static const QRegularExpression url(QStringLiteral(R"re(url\((:/icons/[a-z0-9_]+\.svg)\))re"));
        auto urls = url.globalMatch(ui::styleSheet());
        // Guards the second pattern in the same way: a style sheet without a single match is a
        // failure.
        QVERIFY(urls.hasNext());
        while (urls.hasNext()) {
            const QString path = urls.next().captured(1);
            if (!QFile::exists(path))
                missing << path + QStringLiteral(" in the style sheet");
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // A colour from outside the palette (one a prescription design brings) reaches what is
    // drawn: a label's text, a filled button's face, and its lighter face while disabled.
    void customColours()
    {
        const QColor wine(0x7A, 0x1F, 0x3D);
        // One pixel of the exact colour is enough. The smoothed edges of letters are blends, so a
        // label shows the pure colour only inside its strokes.
        auto hasPixel = [](const QImage &image, const QColor &color) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).rgb() == color.rgb())
                        return true;
            return false;
        };
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *title = new QLabel(QStringLiteral("Title"), &page);
        ui::setStyleClass(title, "title");
        ui::setCustomColor(title, wine);
        auto *save = new QPushButton(QStringLiteral("Save"), &page);
        ui::setStyleClass(save, "filled");
        ui::setCustomColor(save, wine);
        layout->addWidget(title);
        layout->addWidget(save);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(hasPixel(title->grab().toImage(), wine));
        // The face left of the text, clear of the rounded corners.
        const QPoint face(6, save->height() / 2);
        QCOMPARE(save->grab().toImage().pixelColor(face).rgb(), wine.rgb());
        save->setEnabled(false);
        // lighter(160) multiplies the brightness by 1.6, so the red part rises from 122 to about
        // 195.
        QCOMPARE(save->grab().toImage().pixelColor(face).rgb(), wine.lighter(160).rgb());
    }

    // Headers and one-line labels keep one height whatever script their text is in and
    // whatever kind of button stands in the header, so switching pages moves nothing.
    void headersAndLabelsKeepTheirHeight()
    {
        // Title and button carry the same text, so both bring the script under test into the
        // header. The size hint is measured, because the actual height is set by the resize;
        // showing the header and activating its layout first lets style and contents count.
        auto headerHeight = [](const QString &title, const char *styleClass) {
            ui::PageHeader header;
            header.setTitle(title);
            auto *button = new QPushButton(title);
            if (styleClass)
                ui::setStyleClass(button, styleClass);
            header.addAction(button);
            header.resize(900, 100);
            header.show();
            header.layout()->activate();
            return header.sizeHint().height();
        };
        // A Latin title with a plain button sets the measure. The other calls change the script,
        // the button's class or both, down to a button with no class at all.
        const int reference = headerHeight(QStringLiteral("Medicines"), "plain");
        QCOMPARE(headerHeight(QStringLiteral("کټګورۍ"), "primary"), reference);
        QCOMPARE(headerHeight(QStringLiteral("د کارونې لارښوونې"), "danger"), reference);
        QCOMPARE(headerHeight(QStringLiteral("Categories"), nullptr), reference);

        ui::ElidedLabel latin;
        latin.setText(QStringLiteral("Categories"));
        ui::ElidedLabel pashto;
        pashto.setText(QStringLiteral("کټګورۍ"));
        latin.show();
        pashto.show();
        QCOMPARE(pashto.sizeHint().height(), latin.sizeHint().height());
    }

    // Wrapped text on a screen keeps 2 px at each side for ink past its advance (a Pashto line
    // that fills the label ends with an alef drawn a pixel beyond); a printed sheet's label,
    // which takes no style class, keeps none: the sheets measure their labels to the pixel.
    void wrappedTextKeepsRoomForItsInk()
    {
        const QString note =
            QStringLiteral("دا کمپیوټر د پټنومونو زېرمه نلري: پټنوم په هره ناسته کې یو ځل پوښتل کېږي او نه ساتل کېږي.");
        QWidget screen;
        // Three labels with the same text separate the two conditions: class and wrapping, class
        // alone, wrapping alone. Only the first may get the margin.
        auto *styled = new QLabel(note, &screen);
        styled->setWordWrap(true);
        ui::setStyleClass(styled, "muted");
        auto *oneLine = new QLabel(note, &screen);
        ui::setStyleClass(oneLine, "muted");
        auto *sheetLabel = new QLabel(note, &screen);
        sheetLabel->setWordWrap(true);
        for (QLabel *label : {styled, oneLine, sheetLabel})
            label->setGeometry(0, 0, 300, 80);
        // Shown before measuring, so that the style sheet has been applied to the labels.
        screen.show();
        // Two pixels on each side leave 300 − 2 × 2 = 296; the height keeps its full 80.
        QCOMPARE(styled->contentsRect(), QRect(2, 0, 296, 80));
        QCOMPARE(oneLine->contentsRect(), QRect(0, 0, 300, 80));
        QCOMPARE(sheetLabel->contentsRect(), QRect(0, 0, 300, 80));
    }

    void pageHeaderBackButton()
    {
        ui::PageHeader header;
        header.setTitle(QStringLiteral("Medicines"));
        QSignalSpy back(&header, &ui::PageHeader::backClicked);
        header.showBackButton(QStringLiteral("Back"))->click();
        QCOMPARE(back.count(), 1);
        header.show();
        QVERIFY(test::controlsWithoutAccessibleName(&header).isEmpty());
    }

    // A left-to-right label (a printed sheet's "Name:") on a right-to-left screen keeps its
    // colon after the word: "Name:" starts with exactly the pixels of "Name".
    void elidedLabelKeepsItsOwnDirection()
    {
        // Only the application is right to left. The sheet sets its own direction, and both labels
        // inherit it from the sheet.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        QWidget sheet;
        sheet.setLayoutDirection(Qt::LeftToRight);
        auto *caption = new ui::ElidedLabel(&sheet);
        auto *word = new ui::ElidedLabel(&sheet);
        caption->setText(QStringLiteral("Name:"));
        word->setText(QStringLiteral("Name"));
        caption->setGeometry(0, 0, 120, 30);
        word->setGeometry(0, 40, 120, 30);
        sheet.resize(120, 70);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QImage withColon = caption->grab().toImage();
        const QImage bare = word->grab().toImage();
        // Set back ahead of the image comparisons, because a failing QCOMPARE leaves the test at
        // once.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        const int wordWidth = caption->fontMetrics().horizontalAdvance(QStringLiteral("Name"));
        // Only the strip as wide as "Name" is compared. With the colon on the wrong side, the
        // letters would be shifted and the strips would differ.
        QCOMPARE(withColon.copy(0, 0, wordWidth, 30), bare.copy(0, 0, wordWidth, 30));
        // Shows that the colon is drawn at all; without it the strips would match for the wrong
        // reason.
        QVERIFY(withColon != bare);
    }

    // An English box on a right-to-left screen and a Pashto box on a left-to-right one: the
    // placeholder and the typed paragraphs start at the box's own edge, not the screen's.
    void textBoxKeepsToItsOwnEdge_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("screen");
        // box is the widget's own direction, byScript selects paragraphs that follow their script,
        // and atLeft is the expected side. An empty typed text leaves the placeholder as the only
        // thing drawn.
        QTest::addColumn<Qt::LayoutDirection>("box");
        QTest::addColumn<bool>("byScript");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("atLeft");
        const Qt::LayoutDirection ltr = Qt::LeftToRight, rtl = Qt::RightToLeft;
        const QString pashto = QStringLiteral("د زړه متخصص");
        QTest::newRow("English box, Pashto screen") << rtl << ltr << false << QString() << true;
        QTest::newRow("English text, Pashto screen") << rtl << ltr << false << QStringLiteral("CARDIOLOGY") << true;
        QTest::newRow("Pashto box, English screen") << ltr << rtl << false << QString() << false;
        QTest::newRow("Pashto text, English screen") << ltr << rtl << false << pashto << false;
        // A box for any script (the sheet's advice): its hint at its own edge, a Pashto
        // paragraph at the right even on a left-to-right sheet.
        QTest::newRow("advice hint, Pashto screen") << rtl << ltr << true << QString() << true;
        // The one row in which the text goes against its box: the box runs left to right, but the
        // Pashto paragraph follows its script to the right.
        QTest::newRow("Pashto advice, left-to-right sheet") << rtl << ltr << true << pashto << false;
    }

    void textBoxKeepsToItsOwnEdge()
    {
        QFETCH(Qt::LayoutDirection, screen);
        QFETCH(Qt::LayoutDirection, box);
        QFETCH(bool, byScript);
        QFETCH(QString, typed);
        QFETCH(bool, atLeft);
        QGuiApplication::setLayoutDirection(screen);
        QWidget page;
        auto *field = new ui::TextBox(&page, byScript ? ui::TextBox::Paragraphs::FollowScript
                                                      : ui::TextBox::Paragraphs::FollowBox);
        // Set on the box itself, so it does not take over the direction of the page and the
        // application.
        field->setLayoutDirection(box);
        field->setPlaceholderText(box == Qt::LeftToRight ? QStringLiteral("INTERNAL MEDICINE")
                                                         : QStringLiteral("د داخله متخصص"));
        field->setPlainText(typed);
        field->setGeometry(0, 0, 400, 60);
        page.resize(400, 60);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Only the viewport is taken, so a frame around the box is not mistaken for text.
        const QImage image = field->viewport()->grab().toImage();
        // Start values outside the image: the first pixel of ink replaces both, and last stays at
        // -1 if there is none. Greys of 225 and lighter count as background.
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 225) {
                    first = qMin(first, x);
                    last = qMax(last, x);
                }
        QVERIFY2(last >= 0, "nothing drawn");
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        // Ink must begin within 20 pixels of the expected edge and stay in that half. In a
        // viewport 400 wide that means first below 20 and last below 200, or last above 380 and
        // first above 200.
        if (atLeft)
            QVERIFY2(first < 20 && last < image.width() / 2, qPrintable(QString::number(first)));
        else
            QVERIFY2(last > image.width() - 20 && first > image.width() / 2, qPrintable(QString::number(last)));
    }
};

// The QApplication is made before the test object, as widgets and initUiTests both need it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSharedWidgets test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_shared_widgets.moc"
