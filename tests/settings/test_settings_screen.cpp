/*
 * Runs the settings screen through its own widgets against throwaway clinic databases and checks
 * the result on the screen, in the preferences and in the stored profile row. A test prepares the
 * database file and preferences, calls open(), finds controls by object name through child(), and
 * then clicks or types. Saves and password changes finish after the click, so takeMessage() waits
 * for the resulting dialog and closes it before the test reads the row back with firstRow(). File
 * pickers and the list of network addresses are replaced by queued answers and a stub, which have
 * to be in place before the step that uses them. init() and cleanup() rebuild this state around
 * every data row, so no test depends on another.
 */
#include "core/log.h"
#include "core/preferences.h"
#include "core/seams.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "prescription/designs/design_registry.h"
#include "settings/settings_widgets.h"
#include "settings/settings_screen.h"
#include "support/ui_test_support.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_dialog.h"
#include "widgets/toggle_switch.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <stdexcept>

// Lets the address list be a column type for QTest::addColumn and QFETCH in addressLookup. The
// macro specialises a Qt template, so it stands outside the namespaces and before the first use.
Q_DECLARE_METATYPE(QList<kavoru::seams::InterfaceAddress>)

using namespace kavoru;
using ui::SettingsScreen;

namespace {

using Addresses = QList<seams::InterfaceAddress>;

seams::InterfaceAddress address(const char *text)
{
    return {QStringLiteral("eth"), QHostAddress(QString::fromLatin1(text))};
}

// The first profile row as "username|password|name_en|name_local|specialty_en|
// specialty_local|phone|address_local" (NULL as "<null>"), and how many rows there are.
QString firstRow(const QString &dbPath, int *count = nullptr)
{
    // A new connection for each call, so the answer comes from the database file and not from
    // anything the screen holds.
    db::Connection c = DatabaseHelper::openDatabase(dbPath);
    if (count)
        *count = int(c.scalar(QStringLiteral("SELECT COUNT(*) FROM doctor_profile")));
    // Callers cut the joined text by position: cell 1 is the password, cell 2 is name_en, cells 0
    // to 1 are the login. A column added or moved here shifts all of those cuts.
    db::Statement s = c.prepare(
        QStringLiteral("SELECT username, password, name_en, name_local, specialty_en, specialty_local, phone, "
                       "address_local FROM doctor_profile ORDER BY id LIMIT 1"));
    // An empty table gives an empty string, and section() on that is empty too, so callers can
    // compare before and after without a special case for a missing row.
    if (!s.step())
        return {};
    // NULL and an empty string must stay distinguishable: NULL, '' and 'x' become "<null>||x". A
    // stored value that held a '|' itself would move the later cells, so the tests type none.
    QStringList cells;
    for (int i = 0; i < 8; ++i)
        cells << (s.isNull(i) ? QStringLiteral("<null>") : s.text(i));
    return cells.join(QLatin1Char('|'));
}

// Takes cell 1 alone: from "doctor|abc|Dr. Ahmad" it returns "abc". With no row the result is
// empty, and with a NULL password it is "<null>".
QString storedPassword(const QString &dbPath)
{
    return firstRow(dbPath).section(QLatin1Char('|'), 1, 1);
}

// Used before open() to prepare the stored row, and also while the screen is showing, where this
// separate connection plays the part of another computer. On a path with no file yet, a harmless
// "SELECT 1" is enough to get a clinic whose profile table has no rows.
void execute(const QString &dbPath, const QString &sql)
{
    db::Connection c = DatabaseHelper::openClinicDatabase(dbPath);
    c.exec(sql);
}

} // namespace

// QTest uses one object for all the tests and calls init() and cleanup() around each data row, so
// the environment, screen and spy are new every time. Private slots are found by name: a slot
// ending in _data supplies the rows for the slot without that ending.
class TestSettingsScreen : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::TestEnvironment> m_env;
    // Declared after m_env, so it is also destroyed before it if cleanup() did not run: the screen
    // works on a file inside that environment.
    std::unique_ptr<SettingsScreen> m_screen;
    std::unique_ptr<QSignalSpy> m_lookups; // address lookups finished since opening
    // Not reset between tests, so two paths handed out in one run never share a name: clinic1.db,
    // clinic2.db and so on.
    int m_files = 0;

    // Hands out a name only and creates nothing. Tests rely on that when they put a folder there
    // or let execute() create the file.
    QString newPath() { return m_env->path(QStringLiteral("clinic%1.db").arg(++m_files)); }
    // The clinic made here already has a profile row with some values filled in;
    // opensWithStoredValuesAndDefaults reads "Dr. Ahmad" from it without having written it.
    QString clinicWithPassword(const QString &password)
    {
        return test::createClinic(newPath(), QStringLiteral("doctor"), password);
    }

    // Anything the screen reads at start (preferences, database row, address stub) must be set
    // before this call. The screen stays owned by m_screen, so the returned pointer is good until
    // the next open() or cleanup().
    SettingsScreen *open(const QString &dbPath)
    {
        m_screen = std::make_unique<SettingsScreen>(dbPath);
        // Attached before the event loop gets a turn, so the lookup that the screen starts by
        // itself is counted even if it finishes while open() is still waiting for the load.
        m_lookups = std::make_unique<QSignalSpy>(m_screen.get(), &SettingsScreen::addressLookupFinished);
        m_screen->resize(1000, 760);
        m_screen->show();
        // The fields hold the stored values only once loading has ended; typing earlier could be
        // overwritten by the load. A timeout just prints a warning, and the checks of the calling
        // test then decide.
        if (!QTest::qWaitFor([this] { return !m_screen->isLoading(); }))
            qWarning("settings did not load");
        return m_screen.get();
    }

    // Both the object name and the type must match, at any depth below the screen. A miss ends the
    // whole run through qFatal, which is why callers use the pointer without checking it for null.
    template <typename T> T *child(const char *name) const
    {
        T *found = m_screen->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    static QString pathOf(ui::ImagePreview *preview) { return preview->path(); }

    // Waits for the message, returns "title / message" and closes it.
    static QString takeMessage(ui::MessageDialog::Kind *kind = nullptr)
    {
        // QVERIFY cannot be used here, since it returns without a value. A timeout therefore comes
        // back as a text that no expected message equals, and the caller's QCOMPARE fails showing
        // it.
        if (!QTest::qWaitFor([] { return test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")); },
                             20000))
            return QStringLiteral("<no message>");
        auto *dialog = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"));
        // Text and kind are read before the click, because the dialog may no longer exist once it
        // has been closed.
        const QString text = dialog->titleText() + QStringLiteral(" / ") + dialog->messageText();
        if (kind)
            *kind = dialog->kind();
        dialog->button()->click();
        // Waits until the dialog is really gone; otherwise the next takeMessage() could pick up
        // this one again and report an old text.
        if (!QTest::qWaitFor([] { return !test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")); }))
            return QStringLiteral("<message stayed open> ") + text;
        return text;
    }

    // Builds the expected text in the shape takeMessage() returns. Both sides go through the
    // translations, so the comparison does not depend on the language in use.
    static QString says(const char *title, const char *message)
    {
        return i18n::tr(title) + QStringLiteral(" / ") + i18n::tr(message);
    }

private slots:
    void initTestCase() { test::initUiTests(); }

    // The environment comes first because file paths are made from it. The stub offers only
    // loopback, so the lookup at opening gives the same result whatever network the machine has.
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        seams::setNetworkAddresses([] { return Addresses{address("127.0.0.1")}; });
        ui::filedialogs::clearTestState();
    }

    // The order matters: the spy goes first, then the screen it watches, and the environment with
    // the files last. QTest also calls this after a failed check has left the test early.
    void cleanup()
    {
        m_lookups.reset();
        m_screen.reset();
        ui::filedialogs::clearTestState();
        m_env.reset();
    }

    void opensWithStoredValuesAndDefaults()
    {
        const QString path = clinicWithPassword(QStringLiteral("pw"));
        // NULL in two columns at once shows that they are treated differently: the user name gets
        // a fallback text, the phone does not.
        execute(path, QStringLiteral("UPDATE doctor_profile SET username = NULL, phone = NULL"));
        SettingsScreen *s = open(path);

        QCOMPARE(s->selectedTab(), int(SettingsScreen::GeneralTab));
        // Both getters return an optional, so "not set" differs from a path that is set but leads
        // nowhere, which movedImageStillCountsAsSet covers.
        QVERIFY(!s->logoPath() && !s->backgroundPath());
        QVERIFY(s->isShamsi());
        QCOMPARE(s->selectedDesign(), 2);
        QVERIFY(child<QRadioButton>("designRadio2")->isChecked());
        QVERIFY(!child<QRadioButton>("designRadio1")->isChecked());
        // One card per design, each named by its number.
        QStringList cards;
        // The pattern is anchored at both ends so that only the cards themselves match, and not
        // widgets whose names merely begin the same way. The list comparison below also fixes the
        // order of the cards to that of the registry.
        for (QFrame *card : s->findChildren<QFrame *>(QRegularExpression(QStringLiteral("^designCard\\d+$"))))
            cards << card->findChild<QLabel *>(QStringLiteral("designName"))->text();
        QStringList expected;
        for (int design : ui::DesignRegistry::designs())
            expected << QStringLiteral("Design %1").arg(design);
        QCOMPARE(cards, expected);
        QVERIFY(child<ui::ToggleSwitch>("shamsiSwitch")->isChecked());
        QVERIFY(!child<ui::ToggleSwitch>("pdfAsPictureSwitch")->isChecked());
        QVERIFY(!child<ui::ToggleSwitch>("networkSharingSwitch")->isChecked());
        // Asks for visibility relative to the screen, so the answer depends on the button and the
        // widgets between it and the screen, not on whether the window itself is on display.
        QVERIFY(!child<QPushButton>("removeLogoButton")->isVisibleTo(s));
        QVERIFY(!child<QPushButton>("removeBackgroundButton")->isVisibleTo(s));

        // A NULL user name reads "admin" and cannot be edited; other NULLs read empty.
        auto *username = child<QLineEdit>("usernameField");
        QCOMPARE(username->text(), QStringLiteral("admin"));
        QVERIFY(username->isReadOnly());
        QCOMPARE(child<QLineEdit>("phoneField")->text(), QString());
        QCOMPARE(child<QLineEdit>("nameEnField")->text(), QStringLiteral("Dr. Ahmad"));
        QCOMPARE(child<QPlainTextEdit>("specialtyLocalField")->toPlainText(), QStringLiteral("عمومي ډاکټر"));

        // The tabs, in their order, switch the pages.
        const char *const keys[] = {"settings_general", "settings_design", "settings_profile", "settings_network",
                                    "settings_security"};
        // The loop below indexes both name arrays by kTabCount, so a new tab needs an entry in
        // each of them, at the same position as in the tab order.
        auto *tabs = child<QTabBar>("settingsTabs");
        QCOMPARE(tabs->count(), int(SettingsScreen::kTabCount));
        auto *pages = child<QStackedWidget>("settingsPages");
        const char *const pageNames[] = {"generalPage", "designPage", "profilePage", "networkPage", "securityPage"};
        // Runs from the last tab down because the first one is already selected. Starting at 0,
        // the first click would change nothing and would pass even if clicks had no effect.
        for (int i = SettingsScreen::kTabCount - 1; i >= 0; --i) {
            QCOMPARE(tabs->accessibleTabName(i), i18n::tr(keys[i]));
            QVERIFY(!tabs->tabIcon(i).isNull());
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            QCOMPARE(s->selectedTab(), i);
            QCOMPARE(pages->currentWidget()->objectName(), QString::fromLatin1(pageNames[i]));
        }
        QVERIFY2(test::controlsWithoutAccessibleName(s).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(s).join(QStringLiteral(", "))));
    }

    void unreadableClinicStillShowsThePages()
    {
        // A folder where the clinic file should be.
        const QString path = newPath();
        // A directory at that path cannot be opened as a database file, so loading fails without
        // any need to alter file permissions.
        QVERIFY(QDir().mkpath(path));
        // Differs from the default of 2, so the check below shows that the preferences are still
        // applied when the database cannot be read.
        prefs::setSelectedDesign(4);
        SettingsScreen *s = open(path);
        QCOMPARE(s->selectedDesign(), 4);
        // Empty and not "admin": the fallback name belongs to a row that was read and holds NULL,
        // not to a failed load.
        QCOMPARE(child<QLineEdit>("usernameField")->text(), QString());
        QCOMPARE(child<QLineEdit>("nameLocalField")->text(), QString());
        QVERIFY(
            diagnostics::recentLines().join(QLatin1Char('\n')).contains(QStringLiteral("Error loading settings: ")));

        // Saving there reports the failure with its own text.
        child<QPushButton>("saveProfileButton")->click();
        const QString message = takeMessage();
        QVERIFY2(message.startsWith(i18n::tr("error_title") + QStringLiteral(" / ") + i18n::tr("error_prefix")
                                    + QStringLiteral(":")),
                 qPrintable(message));
        // The words after the colon depend on the cause and are not compared; this only makes sure
        // that some cause follows the prefix.
        QVERIFY(message.size()
                > (i18n::tr("error_title") + QStringLiteral(" / ") + i18n::tr("error_prefix") + QStringLiteral(":"))
                      .size());
        // A failed save must also end the saving state and enable the button again, or the user
        // could not make a second attempt.
        QVERIFY(!s->isSaving());
        QVERIFY(child<QPushButton>("saveProfileButton")->isEnabled());
    }

    void generalAndDesignChoicesAreStoredAtOnce()
    {
        SettingsScreen *s = open(clinicWithPassword(QStringLiteral("pw")));

        // Calendar.
        child<ui::ToggleSwitch>("shamsiSwitch")->click();
        // Each choice is checked twice, on the screen and in the preferences, since either could
        // change without the other.
        QVERIFY(!s->isShamsi());
        QVERIFY(!prefs::isShamsi());
        QCOMPARE(child<QLabel>("calendarName")->text(), i18n::tr("gregorian_label"));
        QCOMPARE(child<QLabel>("calendarState")->text(), i18n::tr("gregorian_selected"));
        child<ui::ToggleSwitch>("shamsiSwitch")->click();
        QVERIFY(prefs::isShamsi());
        // Going back to the default value must store it, not drop the key, so the user's choice
        // stays explicit.
        QVERIFY(prefs::contains(QString::fromLatin1(prefs::kIsShamsi)));

        // The PDF as a picture, named for a screen reader.
        auto *picture = child<ui::ToggleSwitch>("pdfAsPictureSwitch");
        QCOMPARE(picture->accessibleName(), i18n::tr("pdf_as_picture_label"));
        picture->click();
        QVERIFY(s->isPdfAsPicture());
        QVERIFY(prefs::pdfAsPicture());
        picture->click();
        QVERIFY(!prefs::pdfAsPicture());

        // Design: a card or its radio button.
        s->selectTab(SettingsScreen::DesignTab);
        // A card is looked up as a plain QWidget, which has no click(), so a real mouse event is
        // sent to a point inside it. The design page is selected first so that the card is laid
        // out and showing.
        QTest::mouseClick(child<QWidget>("designCard5"), Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(s->selectedDesign(), 5);
        QCOMPARE(prefs::selectedDesign(), 5);
        QVERIFY(child<QRadioButton>("designRadio5")->isChecked());
        // Qt clears other radio buttons by itself only among siblings or within a button group, so
        // it is checked that the former choice is cleared: here 2 after choosing 5, and below 5
        // after choosing 3.
        QVERIFY(!child<QRadioButton>("designRadio2")->isChecked());
        child<QRadioButton>("designRadio3")->click();
        QCOMPARE(prefs::selectedDesign(), 3);
        QVERIFY(!child<QRadioButton>("designRadio5")->isChecked());

        // Network sharing is stored and nothing else.
        child<ui::ToggleSwitch>("networkSharingSwitch")->click();
        QVERIFY(prefs::networkSharingEnabled());

        // The save button confirms even though nothing was left to store.
        child<QPushButton>("saveSettingsButton")->click();
        // Stays unset when no message appears. The text comparison below then fails and leaves the
        // test before the value is read.
        ui::MessageDialog::Kind kind;
        QCOMPARE(takeMessage(&kind), says("success_title", "general_settings_saved"));
        QCOMPARE(kind, ui::MessageDialog::Kind::Info);
    }

    // The logo and the background behave alike, so each row carries only the object names and the
    // preference key, and one test body serves both.
    void imagesAreChosenAndRemoved_data()
    {
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("key");
        QTest::newRow("logo") << "selectLogoButton"
                              << "removeLogoButton"
                              << "logoPreview" << prefs::kClinicLogo;
        QTest::newRow("background") << "selectBackgroundButton"
                                    << "removeBackgroundButton"
                                    << "backgroundPreview" << prefs::kSavedBackgroundImage;
    }

    void imagesAreChosenAndRemoved()
    {
        QFETCH(QString, choose);
        QFETCH(QString, remove);
        QFETCH(QString, preview);
        QFETCH(QString, key);
        const QString picture = m_env->path(QStringLiteral("pictures/wide.png"));
        QDir().mkpath(QFileInfo(picture).absolutePath());
        // Three times as wide as high and in one colour, so scaling has to crop it, and any part
        // of the frame left uncovered would show up as another colour in a corner.
        QImage wide(300, 100, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(picture));

        SettingsScreen *s = open(clinicWithPassword(QStringLiteral("pw")));
        auto *shown = child<ui::ImagePreview>(qPrintable(preview));
        auto *removeButton = child<QPushButton>(qPrintable(remove));

        ui::filedialogs::queueAnswer(picture);
        child<QPushButton>(qPrintable(choose))->click();
        // The path is applied some time after the click, so this keeps checking until it is stored
        // or time runs out.
        QTRY_COMPARE(prefs::value(key).toString(), picture);
        // Taking the requests also empties the list, so the count after the cancelled choice
        // further down starts from zero again.
        const QList<ui::filedialogs::Request> requests = ui::filedialogs::takeRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].kind, ui::filedialogs::Request::Kind::Open);
        QVERIFY(requests[0].extensions.contains(QStringLiteral("png")));
        QVERIFY(requests[0].extensions.contains(QStringLiteral("jpg")));
        QVERIFY(removeButton->isVisibleTo(s));
        // Scaled to cover the frame: filled edge to edge with the picture.
        QTRY_VERIFY(!shown->image().isNull());
        const QImage drawn = shown->image();
        // The image is measured in device pixels and the widget in logical ones. At a ratio of 2,
        // a 200 by 100 frame needs a 400 by 200 image, and dividing by the ratio brings the two
        // together.
        QCOMPARE(QSizeF(drawn.size()) / drawn.devicePixelRatio(), QSizeF(shown->size()));
        QCOMPARE(drawn.pixelColor(0, 0), QColor(Qt::red));
        QCOMPARE(drawn.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
        // The file is used where it lies, not copied.
        QCOMPARE(QDir(QFileInfo(picture).absolutePath()).entryList(QDir::Files).size(), 1);

        // Cancelling keeps it.
        ui::filedialogs::queueAnswer(QString());
        child<QPushButton>(qPrintable(choose))->click();
        QCOMPARE(ui::filedialogs::takeRequests().size(), 1); // answered on the spot, applied later
        // Nothing is expected to change, so a retrying check would pass at once. The fixed wait
        // gives a late and wrong update the time to show itself.
        QTest::qWait(50);
        QCOMPARE(prefs::value(key).toString(), picture);
        QCOMPARE(pathOf(shown), picture);

        // Removing drops the key itself.
        removeButton->click();
        QVERIFY(!prefs::contains(key));
        QCOMPARE(pathOf(shown), QString());
        QVERIFY(!removeButton->isVisibleTo(s));
    }

    // A picture above the size limit, or one whose file was cut short, is refused with its
    // cause and not stored.
    void refusedPicturesAreNotStored_data()
    {
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("key");
        // The row carries the bytes and not a file path: QTest builds the rows before init() runs,
        // when m_env is still null, so the file can only be written in the test body.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        // 10000 × 5001 is 50,010,000 pixels. At one bit per pixel that takes about 6 MB of memory,
        // where a 32-bit format would need about 200 MB.
        QImage huge(10000, 5001, QImage::Format_Mono); // one row over 50 megapixels
        // A new QImage holds uninitialised memory, so it is filled to give the same PNG on each
        // run.
        huge.fill(0);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(huge.save(&buffer, "PNG"));
        }
        // At 120,000 pixels this is far below the size limit, so only the missing end of the file
        // can be the reason for refusing it.
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(photo.save(&buffer, "JPEG"));
        }
        // The expected texts are translated here, while the rows are being built, and not when a
        // row runs, so the language is fixed first.
        i18n::setLanguage(QStringLiteral("en"), false);
        const QString tooLarge =
            i18n::tr("picture_refused_title") + QStringLiteral(" / ")
            + i18n::tr("picture_too_large")
                  .arg(i18n::isolateLeftToRight(QStringLiteral("10000 × 5001")), i18n::isolate(QStringLiteral("50")));
        QTest::newRow("logo too large") << "selectLogoButton" << prefs::kClinicLogo << png << tooLarge;
        QTest::newRow("background cut short")
            << "selectBackgroundButton" << prefs::kSavedBackgroundImage << jpeg.left(jpeg.size() / 3)
            << says("picture_refused_title", "picture_damaged");
    }
    void refusedPicturesAreNotStored()
    {
        QFETCH(QString, choose);
        QFETCH(QString, key);
        QFETCH(QByteArray, bytes);
        // Hides the says() helper inside this test; here the name stands for the complete expected
        // "title / message" text.
        QFETCH(QString, says);
        // The ending ".picture" tells nothing about the format, so the verdict has to come from
        // the content of the file.
        const QString picture = m_env->path(QStringLiteral("refused/%1.picture").arg(choose));
        test::writeFile(picture, bytes);
        SettingsScreen *s = open(clinicWithPassword(QStringLiteral("pw")));
        QVERIFY(s);
        ui::filedialogs::queueAnswer(picture);
        child<QPushButton>(qPrintable(choose))->click();
        QCOMPARE(takeMessage(), says);
        // Checked only after the message has been taken: by then the picture has been judged, so a
        // missing key means it was refused and not merely still waiting.
        QVERIFY(!prefs::contains(key));
        ui::filedialogs::takeRequests();
    }

    void movedImageStillCountsAsSet()
    {
        // The file is never created, which leaves the same state as a picture moved or deleted
        // after it was chosen.
        prefs::setClinicLogo(m_env->path(QStringLiteral("gone/logo.png")));
        SettingsScreen *s = open(clinicWithPassword(QStringLiteral("pw")));
        auto *preview = child<ui::ImagePreview>("logoPreview");
        QVERIFY(s->logoPath().has_value());
        // The image is null while it is still loading as well, so the null check below means
        // something only after loading has ended.
        QTRY_VERIFY(!preview->isLoading());
        QVERIFY(preview->image().isNull());
        // The button must still be offered, as it is the way to clear a path that no longer leads
        // to a picture.
        QVERIFY(child<QPushButton>("removeLogoButton")->isVisibleTo(s));
    }

    void profileIsSavedAsTyped_data()
    {
        QTest::addColumn<bool>("hasRow");
        QTest::newRow("first row updated") << true;
        QTest::newRow("row inserted") << false;
    }

    void profileIsSavedAsTyped()
    {
        QFETCH(bool, hasRow);
        QString path;
        if (hasRow) {
            path = clinicWithPassword(QStringLiteral("pw"));
        } else {
            path = newPath();
            // The statement itself does nothing. Opening the path is what counts: it leaves a
            // clinic without a profile row, so the save has to insert one.
            execute(path, QStringLiteral("SELECT 1"));
        }
        const QString loginBefore = firstRow(path).section(QLatin1Char('|'), 0, 1);
        SettingsScreen *s = open(path);
        // The spaces at the edges, the line break and the emptied box are deliberate: each must
        // reach the database unchanged, without trimming.
        child<QLineEdit>("nameEnField")->setText(QStringLiteral(" Dr. Karim "));
        child<QLineEdit>("nameLocalField")->setText(QStringLiteral("ډاکټر کریم"));
        child<QPlainTextEdit>("specialtyEnField")->setPlainText(QStringLiteral("Surgeon\nof hearts "));
        child<QPlainTextEdit>("specialtyLocalField")->setPlainText(QString());
        child<QLineEdit>("phoneField")->setText(QStringLiteral("  0799 "));
        child<QLineEdit>("addressField")->setText(QStringLiteral("هرات"));
        // The user name box takes no typing.
        QTest::keyClicks(child<QLineEdit>("usernameField"), QStringLiteral("x"));

        child<QPushButton>("saveProfileButton")->click();
        // No event loop has run since the click, so this sees the save while it is under way. The
        // disabled button keeps a second click from starting another save.
        QVERIFY(s->isSaving());
        QVERIFY(!child<QPushButton>("saveProfileButton")->isEnabled());
        QCOMPARE(takeMessage(), says("success_title", "profile_saved_success"));
        QVERIFY(!s->isSaving());

        int rows = 0;
        const QString row = firstRow(path, &rows);
        // In the case with an existing row this shows that the save updated it and did not add a
        // second one.
        QCOMPARE(rows, 1);
        // The page does not write the login columns: an update keeps what was there, and an insert
        // leaves both NULL.
        const QString login = hasRow ? loginBefore : QStringLiteral("<null>|<null>");
        // After the login come the six typed values. The "||" after "hearts " is the emptied local
        // specialty, stored as an empty string; a NULL would read "<null>" there.
        QCOMPARE(row, login + QStringLiteral("| Dr. Karim |ډاکټر کریم|Surgeon\nof hearts ||  0799 |هرات"));
    }

    // The profile changed (or deleted) on another computer while the page shows it.
    void profileSaveOverAnotherComputersChange_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("storedName"); // name_en afterwards
        QTest::addColumn<QString>("fieldShows"); // the name box afterwards
        QTest::newRow("keep editing") << false << "messageButton"
                                      << "Dr. Theirs"
                                      << "Dr. Mine";
        QTest::newRow("open theirs") << false << "conflictOpenTheirs"
                                     << "Dr. Theirs"
                                     << "Dr. Theirs";
        QTest::newRow("replace theirs") << false << "conflictReplace"
                                        << "Dr. Mine"
                                        << "Dr. Mine";
        QTest::newRow("deleted, save mine as new") << true << "conflictSaveAsNew"
                                                   << "Dr. Mine"
                                                   << "Dr. Mine";
    }
    void profileSaveOverAnotherComputersChange()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, choice);
        QFETCH(QString, storedName);
        QFETCH(QString, fieldShows);
        const QString path = clinicWithPassword(QStringLiteral("pw"));
        // Gives the page a known starting state. A conflict is found by comparing against these
        // loaded values, so they must be in place before open().
        execute(path, QStringLiteral("UPDATE doctor_profile SET name_en = 'Dr. First', phone = '0700'"));
        open(path);
        QCOMPARE(child<QLineEdit>("nameEnField")->text(), QStringLiteral("Dr. First"));
        child<QLineEdit>("nameEnField")->setText(QStringLiteral("Dr. Mine"));
        // Written while the page still holds "Dr. First". The change time is a fixed moment in
        // UTC, so the text the dialog should show can be worked out below.
        execute(path, deleted ? QStringLiteral("DELETE FROM doctor_profile")
                              : QStringLiteral("UPDATE doctor_profile SET name_en = 'Dr. Theirs', "
                                               "changed_at = '2026-03-04T10:20:30.400Z'"));
        child<QPushButton>("saveProfileButton")->click();
        ui::MessageDialog *conflict = nullptr;
        // The extra brackets keep the pointer found by the last try, so the test can go on using
        // the dialog after the wait.
        QTRY_VERIFY((conflict = test::findTopLevel<ui::MessageDialog>(QStringLiteral("conflictDialog"))));
        QVERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))); // no success
        const QString message = conflict->messageText();
        QVERIFY2(message.contains(QStringLiteral("Dr. Mine")), qPrintable(message));
        if (!deleted) {
            QVERIFY2(message.contains(QStringLiteral("Dr. Theirs")), qPrintable(message));
            // Only the changed field is named: the phone was not changed.
            QVERIFY2(!message.contains(i18n::tr("phone_label")), qPrintable(message));
            const QDateTime theirTime(QDate(2026, 3, 4), QTime(10, 20, 30, 400), Qt::UTC);
            // The stored time is UTC, but the dialog has to show it in the user's own zone: 10:20
            // UTC reads 14:50 where clocks are 4:30 ahead.
            QVERIFY2(message.contains(QLocale().toString(theirTime.toLocalTime(), QLocale::ShortFormat)),
                     qPrintable(message));
            // Saving as a new profile is offered only when the row is gone; with a row present it
            // would lead to a second profile.
            QVERIFY(!conflict->findChild<QPushButton *>(QStringLiteral("conflictSaveAsNew")));
        }
        // The data row gives the object name of the button, so all four choices run through this
        // one line.
        conflict->findChild<QPushButton *>(choice)->click();
        // Replacing discards the other computer's values, so it alone asks for a confirmation
        // before it writes.
        if (choice == QLatin1String("conflictReplace")) {
            ui::ConfirmDialog *ask = nullptr;
            QTRY_VERIFY((ask = test::findTopLevel<ui::ConfirmDialog>(QStringLiteral("confirmDialog"))));
            ask->yesButton()->click();
        }
        // Only these two choices write to the database and therefore report success. The other two
        // leave the row as it is, and waiting for a message there would run into the timeout.
        if (choice == QLatin1String("conflictReplace") || choice == QLatin1String("conflictSaveAsNew"))
            QCOMPARE(takeMessage(), says("success_title", "profile_saved_success"));
        QTRY_COMPARE(firstRow(path).section(QLatin1Char('|'), 2, 2), storedName);
        QCOMPARE(child<QLineEdit>("nameEnField")->text(), fieldShows);

        // The page now holds the profile as stored: the next save goes through.
        child<QLineEdit>("nameEnField")->setText(QStringLiteral("Dr. Next"));
        child<QPushButton>("saveProfileButton")->click();
        if (choice == QLatin1String("messageButton")) {
            // Still over the first load: refused again.
            QTRY_VERIFY(test::findTopLevel<ui::MessageDialog>(QStringLiteral("conflictDialog")));
            test::findTopLevel<ui::MessageDialog>(QStringLiteral("conflictDialog"))->button()->click();
            QCOMPARE(firstRow(path).section(QLatin1Char('|'), 2, 2), storedName);
            return;
        }
        QCOMPARE(takeMessage(), says("success_title", "profile_saved_success"));
        QCOMPARE(firstRow(path).section(QLatin1Char('|'), 2, 2), QStringLiteral("Dr. Next"));
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("setup"); // "record", "null", "empty" (stored password), "none" (no row)
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("messageKey");
        // Doubles as the marker for the outcome: an empty value means the change must be refused.
        QTest::addColumn<QString>("nowAccepted"); // the password the stored record takes, when changed

        QTest::newRow("current box empty") << "record"
                                           << ""
                                           << "new"
                                           << "new"
                                           << "fill_all_fields_error"
                                           << "";
        QTest::newRow("confirmation empty") << "record"
                                            << "old"
                                            << "new"
                                            << ""
                                            << "fill_all_fields_error"
                                            << "";
        // The two boxes are compared exactly as typed, before any trimming. Trimmed first, both
        // would read "new" and the difference would go unnoticed.
        QTest::newRow("new ends in a space, confirmed without") << "record"
                                                                << "old"
                                                                << "new "
                                                                << "new"
                                                                << "passwords_dont_match_error"
                                                                << "";
        // Equal as typed, so it passes the comparison, but the edges are trimmed before storing:
        // typing "new " leaves a record that takes "new".
        QTest::newRow("new ends in a space, in both") << "record"
                                                      << "old"
                                                      << "new "
                                                      << "new "
                                                      << "password_changed_success"
                                                      << "new";
        QTest::newRow("current trimmed") << "record"
                                         << "  old "
                                         << "new"
                                         << "new"
                                         << "password_changed_success"
                                         << "new";
        // Differs from "old" only in the case of its last letter, so it also shows that the check
        // is case-sensitive.
        QTest::newRow("wrong current") << "record"
                                       << "olD"
                                       << "new"
                                       << "new"
                                       << "wrong_current_password_error"
                                       << "";
        QTest::newRow("no profile row") << "none"
                                        << "old"
                                        << "new"
                                        << "new"
                                        << "no_doctor_profile_error"
                                        << "";
        // With NULL stored there is nothing to compare against, so whatever stands in the current
        // box is accepted and the first password can be set. The next row expects the same for an
        // empty string.
        QTest::newRow("no stored password") << "null"
                                            << "anything"
                                            << "new"
                                            << "new"
                                            << "password_changed_success"
                                            << "new";
        QTest::newRow("empty stored password") << "empty"
                                               << "x"
                                               << "new"
                                               << "new"
                                               << "password_changed_success"
                                               << "new";
        // An empty password could never log in again.
        QTest::newRow("new password only spaces") << "record"
                                                  << "old"
                                                  << "   "
                                                  << "   "
                                                  << "fill_all_fields_error"
                                                  << "";
    }

    void passwordChange()
    {
        QFETCH(QString, setup);
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirmation);
        QFETCH(QString, messageKey);
        QFETCH(QString, nowAccepted);

        QString path;
        if (setup == QStringLiteral("none")) {
            path = newPath();
            execute(path, QStringLiteral("SELECT 1"));
        } else {
            path = clinicWithPassword(QStringLiteral("old"));
            if (setup == QStringLiteral("null"))
                execute(path, QStringLiteral("UPDATE doctor_profile SET password = NULL"));
            else if (setup == QStringLiteral("empty"))
                execute(path, QStringLiteral("UPDATE doctor_profile SET password = ''"));
        }
        // Taken before the screen opens, as the reference for both outcomes: a refusal must leave
        // the whole row equal to it, a success everything but the password.
        const QString before = firstRow(path);
        SettingsScreen *s = open(path);
        s->selectTab(SettingsScreen::SecurityTab);
        auto *currentBox = child<QLineEdit>("currentPasswordField");
        auto *newBox = child<QLineEdit>("newPasswordField");
        auto *confirmBox = child<QLineEdit>("confirmPasswordField");
        currentBox->setText(current);
        newBox->setText(next);
        confirmBox->setText(confirmation);

        child<QPushButton>("changePasswordButton")->click();
        ui::MessageDialog::Kind kind;
        const bool success = !nowAccepted.isEmpty();
        QCOMPARE(takeMessage(&kind), says(success ? "success_title" : "error_title", qPrintable(messageKey)));
        QCOMPARE(kind, success ? ui::MessageDialog::Kind::Info : ui::MessageDialog::Kind::Error);
        QVERIFY(!s->isChangingPassword());
        QVERIFY(child<QPushButton>("changePasswordButton")->isEnabled());

        // A refused change must keep the three boxes as typed, so that a slip can be corrected
        // without entering everything again.
        if (!success) {
            QCOMPARE(firstRow(path), before);
            QCOMPARE(currentBox->text(), current);
            QCOMPARE(newBox->text(), next);
            QCOMPARE(confirmBox->text(), confirmation);
            return;
        }
        QVERIFY(currentBox->text().isEmpty() && newBox->text().isEmpty() && confirmBox->text().isEmpty());
        const QString record = storedPassword(path);
        // The stored text has to be a password record and not the typed password, which is why the
        // next lines verify against it and do not compare strings.
        QVERIFY(password::isPasswordRecord(record));
        QVERIFY(DatabaseHelper::verifyPassword(nowAccepted, record).matches);
        // Guards against a check that accepts anything: for the row that types "new ", the text
        // tried here is "new x" and must fail.
        QVERIFY(!DatabaseHelper::verifyPassword(next + QStringLiteral("x"), record).matches);
        // Nothing but the password changed.
        QCOMPARE(firstRow(path).section(QLatin1Char('|'), 2), before.section(QLatin1Char('|'), 2));
    }

    void passwordBoxesAreMaskedAndRevealedWhileHeld()
    {
        open(clinicWithPassword(QStringLiteral("pw")));
        m_screen->selectTab(SettingsScreen::SecurityTab);
        auto *box = child<QLineEdit>("newPasswordField");
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        auto *reveal = child<QToolButton>("newPasswordFieldReveal");
        // Press and release are sent separately because a full click would end with the box masked
        // again, hiding the state in between.
        QTest::mousePress(reveal, Qt::LeftButton);
        QCOMPARE(box->echoMode(), QLineEdit::Normal);
        QTest::mouseRelease(reveal, Qt::LeftButton);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QWidget>("passwordBox")->width(), SettingsScreen::kPasswordBoxWidth);
    }

    void addressLookup_data()
    {
        QTest::addColumn<Addresses>("addresses");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("shown");

        // The dots are the placeholder shown as long as no usable address has been found. Loopback
        // does not count, since other computers cannot reach this one through it.
        QTest::newRow("only loopback") << Addresses{address("127.0.0.1")} << false << "...";
        QTest::newRow("nothing listed") << Addresses{} << false << "...";
        // The IPv6 address comes first in the list and is still passed over, so the choice goes by
        // address type before it goes by order.
        QTest::newRow("IPv6 before IPv4")
            << Addresses{address("fd00::5"), address("192.168.1.20")} << false << "192.168.1.20";
        QTest::newRow("first IPv4 wins") << Addresses{address("127.0.0.1"), address("10.0.0.7"),
                                                      address("192.168.1.20")}
                                         << false << "10.0.0.7";
        // This is a translation key, which the test body turns into text; the other values are
        // compared as they stand.
        QTest::newRow("listing fails") << Addresses{} << true << "ip_not_found";
    }

    void addressLookup()
    {
        QFETCH(Addresses, addresses);
        QFETCH(bool, fails);
        QFETCH(QString, shown);
        // Replaces the stub from init() and must do so before open(), because the screen looks up
        // the address by itself when it opens. The values are captured by copy, so the function
        // does not depend on when it is called.
        seams::setNetworkAddresses([addresses, fails]() -> Addresses {
            if (fails)
                throw std::runtime_error("no interfaces");
            return addresses;
        });
        SettingsScreen *s = open(clinicWithPassword(QStringLiteral("pw")));
        const QString expected = shown == QStringLiteral("ip_not_found") ? i18n::tr("ip_not_found") : shown;
        // Expects exactly one lookup from opening the screen. It is counted by the spy that open()
        // attached, which may have seen the signal already.
        QTRY_COMPARE(m_lookups->count(), 1);
        QCOMPARE(s->shownAddress(), expected);
        QCOMPARE(s->serverAddressText(), QStringLiteral("http://") + expected + QStringLiteral(":8080"));
        QVERIFY(child<QLabel>("serverAddress")->text().contains(s->serverAddressText()));

        // Refreshing finds the address the computer has now; loopback alone keeps the last one.
        seams::setNetworkAddresses([] { return Addresses{address("172.16.0.3")}; });
        // A second spy that starts after the first lookup is over, so each wait() below belongs to
        // the refresh click just before it.
        QSignalSpy finished(s, &SettingsScreen::addressLookupFinished);
        child<QPushButton>("refreshAddressButton")->click();
        QVERIFY(finished.wait());
        QCOMPARE(s->shownAddress(), QStringLiteral("172.16.0.3"));
        seams::setNetworkAddresses([] { return Addresses{address("127.0.0.1")}; });
        child<QPushButton>("refreshAddressButton")->click();
        QVERIFY(finished.wait());
        QCOMPARE(s->shownAddress(), QStringLiteral("172.16.0.3"));
    }
};

// Written out so that the QApplication exists before the test object and any widget. The value
// returned by qExec becomes the exit code, which is zero only when no test failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSettingsScreen t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_settings_screen.moc"
