/*
 * Opens the dashboard in a real window on freshly made clinic files and works it as a user would,
 * through sidebar entries, cards, dialogs and window size. makeClinic() writes the file, open()
 * puts the dashboard into an ApplicationFrame, and waitLoaded() lets the asynchronous load end
 * before a case reads names, counters or the chosen design. The cases share the preferences, the
 * recent log lines and the language, which init() resets before each row. Screens are often
 * deleted later than they are replaced, so cases hold them in QPointer and wait for the pointer to
 * become null.
 */
#include "app/admin_dashboard_screen.h"
#include "app/welcome_screen.h"
#include "catalogue/medicines_screen.h"
#include "prescription/designs/design_registry.h"
#include "prescription/designs/screen/prescription_design_screen.h"
#include "prescription/session/prescription_session.h"
#include "widgets/message_dialog.h"
#include "prescription/designs/prescription_sheet_three.h"
#include "prescription/paper/sheet_host.h"
#include "app/application_frame.h"
#include "app/dashboard_overview.h"
#include "app/live_clock_widget.h"
#include "app/my_app.h"
#include "app/sidebar_button.h"
#include "core/async.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/prescription_design.h"
#include "core/prescription_file_name.h"
#include "core/translations.h"
#include "data/database_helper.h"
#include "data/sqlite_connection.h"
#include "settings/settings_screen.h"
#include "support/ui_test_support.h"
#include "widgets/blur_overlay.h"
#include "widgets/hover_card.h"
#include "widgets/page_header.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kavoru;

namespace {

// A nullable text column: an invalid QVariant stands for NULL.
void bindNullable(db::Statement &statement, int index, const QVariant &value)
{
    // Asks for validity, not for emptiness: an empty text goes in as text, and the row "empty
    // local name" depends on that difference.
    if (value.isValid())
        statement.bind(index, value.toString());
    else
        statement.bindNull(index);
}

} // namespace

// Each case makes its own clinic and window. Checks that depend on layout, animation or deferred
// deletion use the QTRY macros, which run the event loop while they repeat; plain QCOMPARE and
// QVERIFY mark what has to hold at once.
class TestAdminDashboard : public QObject
{
    Q_OBJECT
    test::TestEnvironment m_env;
    // Is not reset between cases, so each call of makeClinic() gets a folder of its own: clinic1,
    // clinic2 and so on.
    int m_clinicNumber = 0;

    // A clinic file with the given profile row (or none) and some rows in the counted tables.
    QString makeClinic(bool withProfile, const QVariant &nameLocal = {}, const QVariant &nameEn = {},
                       const QVariant &specialtyLocal = {}, const QVariant &specialtyEn = {}, int prescriptions = 0,
                       int medicines = 0, int categories = 0, int instructions = 0)
    {
        // Opening the path creates the file with its tables, which the inserts below rely on.
        const QString path = m_env.path(QStringLiteral("clinic%1/clinic.db").arg(++m_clinicNumber));
        db::Connection c = DatabaseHelper::openClinicDatabase(path);
        if (withProfile) {
            // The four profile texts are bound, because they may be NULL or hold any characters;
            // the user name and password play no part here and are fixed.
            db::Statement insert =
                c.prepare(QStringLiteral("INSERT INTO doctor_profile (username, password, name_local, name_en, "
                                         "specialty_local, specialty_en) VALUES ('admin', 'x', ?, ?, ?, ?)"));
            bindNullable(insert, 1, nameLocal);
            bindNullable(insert, 2, nameEn);
            bindNullable(insert, 3, specialtyLocal);
            bindNullable(insert, 4, specialtyEn);
            insert.run();
        }
        // Just the number of rows matters for the counters, so the rows are all alike.
        for (int i = 0; i < prescriptions; ++i)
            c.exec(QStringLiteral("INSERT INTO prescriptions (patient_name) VALUES ('p')"));
        for (int i = 0; i < medicines; ++i)
            c.exec(QStringLiteral("INSERT INTO medicines (name_1) VALUES ('m')"));
        for (int i = 0; i < categories; ++i)
            c.exec(QStringLiteral("INSERT INTO categories (name) VALUES ('c')"));
        for (int i = 0; i < instructions; ++i)
            c.exec(QStringLiteral("INSERT INTO usage_instructions (instruction_text) VALUES ('i')"));
        return path;
    }

    // The frame owns the dashboard, so the plain pointer is dead once the frame is gone or a
    // logout has removed the screen. Cases that go that far copy it into a QPointer.
    struct Opened {
        std::unique_ptr<ui::ApplicationFrame> frame;
        ui::AdminDashboardScreen *dashboard;
    };

    // The dashboard in a window, as a login opens it, with its first load done.
    Opened open(const QString &path, QSize size = QSize(1300, 800))
    {
        // Returns when the window is exposed, while the load may still be running; callers go
        // through waitLoaded() before they read anything.
        Opened o;
        o.frame = std::make_unique<ui::ApplicationFrame>();
        // The home screen comes first and is then replaced, the way the frame changes from welcome
        // to dashboard at a login.
        o.frame->push(ui::MyApp::createHomeScreen());
        o.dashboard = new ui::AdminDashboardScreen(path);
        o.frame->replaceAll(o.dashboard);
        o.frame->resize(size);
        o.frame->show();
        // A warning and not a QVERIFY, which cannot be used in a function with a return value. The
        // case goes on.
        if (!QTest::qWaitForWindowExposed(o.frame.get()))
            qWarning("window not exposed");
        return o;
    }

    // Runs the event loop until the load has ended, for at most ten seconds. It can just see that
    // no load is running, so the load has to be started before the call.
    static bool waitLoaded(ui::AdminDashboardScreen *dashboard)
    {
        return QTest::qWaitFor([&] { return !dashboard->isLoading(); }, 10000);
    }

    // One line per failed load is expected; init() empties the log, so the lines belong to the row
    // at hand.
    static QStringList dashboardErrors()
    {
        return diagnostics::recentLines().filter(QStringLiteral("Error loading dashboard data: "));
    }

private slots:
    void initTestCase() { test::initUiTests(); }

    // Clearing the preferences also removes the chosen design, so cases start from design 2.
    // English is set because many cases compare English labels and sidebarLayout() changes the
    // language.
    void init()
    {
        prefs::clearAll();
        diagnostics::clearRecentLines();
        ui::MyApp::setLanguage(QStringLiteral("en"));
    }

    // The first five columns are what goes into the profile, the last three what the dashboard
    // makes of it. QVariant is used for the texts, as QString could not tell NULL from a given
    // value plainly.
    void overviewData_data()
    {
        QTest::addColumn<bool>("withProfile");
        QTest::addColumn<QVariant>("nameLocal");
        QTest::addColumn<QVariant>("nameEn");
        QTest::addColumn<QVariant>("specialtyLocal");
        QTest::addColumn<QVariant>("specialtyEn");
        QTest::addColumn<QString>("doctorName");
        QTest::addColumn<QString>("specialty");
        QTest::addColumn<QString>("profileLabel");

        // An invalid QVariant, which bindNullable() stores as NULL.
        const QVariant null;
        const QString user = QStringLiteral("User");
        // Without a row there is not even a fallback title: name and specialty stay empty and the
        // profile entry reads "User".
        QTest::newRow("no profile row") << false << null << null << null << null << QString() << QString() << user;
        QTest::newRow("local texts") << true << QVariant(QStringLiteral("ډاکټر احمد"))
                                     << QVariant(QStringLiteral("Dr. Ahmad")) << QVariant(QStringLiteral("جراح"))
                                     << QVariant(QStringLiteral("Surgeon")) << QStringLiteral("ډاکټر احمد")
                                     << QStringLiteral("جراح") << QStringLiteral("ډاکټر احمد");
        // Name and specialty fall back separately, each from its local column to its English one.
        QTest::newRow("local NULL, English used")
            << true << null << QVariant(QStringLiteral("Dr. Ahmad")) << null << QVariant(QStringLiteral("Surgeon"))
            << QStringLiteral("Dr. Ahmad") << QStringLiteral("Surgeon") << QStringLiteral("Dr. Ahmad");
        // With a row but no name, a fixed title takes the name's place. The specialty stays empty
        // in the data, and the overview shows "General practitioner" for it.
        QTest::newRow("both names NULL") << true << null << null << null << null << QStringLiteral("ډاکټر") << QString()
                                         << QStringLiteral("ډاکټر");
        // An empty text is not NULL: no fallback to the English texts.
        QTest::newRow("empty local name")
            << true << QVariant(QString(QLatin1String(""))) << QVariant(QStringLiteral("Dr. Ahmad"))
            << QVariant(QString(QLatin1String(""))) << QVariant(QStringLiteral("Surgeon")) << QString() << QString()
            << user;
    }
    void overviewData()
    {
        QFETCH(bool, withProfile);
        QFETCH(QVariant, nameLocal);
        QFETCH(QVariant, nameEn);
        QFETCH(QVariant, specialtyLocal);
        QFETCH(QVariant, specialtyEn);
        QFETCH(QString, doctorName);
        QFETCH(QString, specialty);
        QFETCH(QString, profileLabel);

        // Four different counts (3 prescriptions, 5 medicines, 2 categories, 4 instructions), so
        // counters that were swapped could not pass the checks below.
        const QString path = makeClinic(withProfile, nameLocal, nameEn, specialtyLocal, specialtyEn, 3, 5, 2, 4);
        Opened o = open(path);
        ui::AdminDashboardScreen *d = o.dashboard;
        // The placeholder shows while the data are read, then gives way to the overview.
        QVERIFY(waitLoaded(d));
        ui::DashboardOverview *overview = d->overview();
        QVERIFY(overview);
        QVERIFY(!overview->isShowingPlaceholder());

        QCOMPARE(d->doctorName(), doctorName);
        QCOMPARE(d->doctorSpecialty(), specialty);
        QCOMPARE(d->profileButton()->label(), profileLabel);
        // The replacement text belongs to the overview's line alone; doctorSpecialty() itself
        // stays empty.
        const QString shownSpecialty = specialty.isEmpty() ? QStringLiteral("General practitioner") : specialty;
        // Names are set in as units of their own direction.
        QCOMPARE(overview->doctorLine(), QStringLiteral("Responsible doctor: %1 (%2)")
                                             .arg(i18n::isolate(doctorName), i18n::isolate(shownSpecialty)));
        QCOMPARE(overview->counterText(0), QStringLiteral("3"));
        QCOMPARE(overview->counterText(1), QStringLiteral("5"));
        QCOMPARE(overview->counterText(2), QStringLiteral("2"));
        QCOMPARE(overview->counterText(3), QStringLiteral("4"));
        QVERIFY(overview->clock());
        QVERIFY(dashboardErrors().isEmpty());
        QVERIFY2(test::controlsWithoutAccessibleName(o.frame.get()).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(o.frame.get()).join(", ")));

        // A refresh reads the file again and shows what changed meanwhile.
        {
            // The braces end the connection before the refresh, so the dashboard reads a file
            // nobody else holds open.
            db::Connection c = DatabaseHelper::openDatabase(path);
            c.exec(QStringLiteral("INSERT INTO categories (name) VALUES ('new')"));
        }
        auto *refresh = overview->findChild<QToolButton *>(QStringLiteral("refreshButton"));
        QVERIFY(refresh);
        // The load begins within the click but ends through the event loop, so the loading state
        // and the placeholder can be checked straight after it.
        refresh->click();
        QVERIFY(d->isLoading());
        QVERIFY(overview->isShowingPlaceholder());
        QVERIFY(waitLoaded(d));
        // Two categories from makeClinic() and one added since. The overview is the same object as
        // before, filled anew.
        QCOMPARE(overview->counterText(2), QStringLiteral("3"));
    }

    // A file that is not a clinic database, and one that cannot be reached at all.
    void unreadableFileKeepsCountersAtZero_data()
    {
        QTest::addColumn<QString>("path");
        // Both paths are relative; the case puts the right folder in front of them.
        QTest::newRow("not a database") << QStringLiteral("garbage/clinic.db");
        // Below a folder nobody may write in, on every platform.
        QTest::newRow("unreachable") << QStringLiteral("share/clinic.db");
    }
    void unreadableFileKeepsCountersAtZero()
    {
        QFETCH(QString, path);
        // The row's tag decides about the folder, since both rows carry just a relative path.
        if (QLatin1String(QTest::currentDataTag()) == QLatin1String("unreachable")) {
            path = test::unwritableFolder(m_env) + QLatin1Char('/') + path;
        } else {
            path = m_env.path(path);
            // The file exists and can be opened, but 4096 times the letter x is no SQLite header,
            // so reading it fails and opening alone need not.
            test::writeFile(path, QByteArray(4096, 'x'));
        }
        // Differs from the fallback 2, so finding 5 afterwards proves that the preference was
        // read.
        prefs::setSelectedDesign(5);
        Opened o = open(path);
        QVERIFY(waitLoaded(o.dashboard));
        ui::DashboardOverview *overview = o.dashboard->overview();
        QVERIFY(!overview->isShowingPlaceholder());
        // After a failure the overview still replaces the placeholder and shows plain zeros.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(overview->counterText(i), QStringLiteral("0"));
        QCOMPARE(o.dashboard->profileButton()->label(), QStringLiteral("User"));
        // The design was read before the file failed, and stays.
        QCOMPARE(o.dashboard->selectedDesign(), 5);
        const QStringList errors = dashboardErrors();
        // A failed load is logged once, and the next check asks for a reason after the prefix.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().size() > QStringLiteral("Error loading dashboard data: ").size());
    }

    // The designs 1 to 6 are shown as stored; nothing stored, or a number outside the table such
    // as 0 or 7, gives design 2. The 7 counts as unknown here because the table has no such entry;
    // aDesignInTheTableIsOfferedAndOpened() adds one.
    void designTable_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("absent") << QVariant() << 2;
        QTest::newRow("0") << QVariant(0) << 2;
        QTest::newRow("7") << QVariant(7) << 2;
        QTest::newRow("2") << QVariant(2) << 2;
        for (int design : {1, 3, 4, 5, 6})
            QTest::newRow(qPrintable(QString::number(design))) << QVariant(design) << design;
    }
    void designTable()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        // The row "absent" leaves the preference unset, which is a different case from a stored 0.
        if (stored.isValid())
            prefs::setSelectedDesign(stored.toInt());
        Opened o = open(makeClinic(true, QStringLiteral("x")));
        QVERIFY(waitLoaded(o.dashboard));
        // Entry 1 is the prescription form; choosing it reads the stored design and builds the
        // form.
        o.dashboard->sidebarItem(1)->click();
        QCOMPARE(o.dashboard->selectedIndex(), 1);
        QCOMPARE(o.dashboard->shownPrescriptionDesign(), shown);
        // The form on screen is the registry's page of that design.
        auto *form = qobject_cast<ui::PrescriptionDesignScreen *>(o.dashboard->contentScreen());
        QVERIFY(form);
        QCOMPARE(form->design(), shown);
        QVERIFY(o.dashboard->sidebarItem(1)->isSelected());
        QVERIFY(!o.dashboard->sidebarItem(0)->isSelected());
    }

    // A design chosen in the settings shows from the next choice of the entry; the quick
    // action uses the design read at the last load or entry choice.
    void designChangeWithoutRestart()
    {
        Opened o = open(makeClinic(true, QStringLiteral("x")));
        ui::AdminDashboardScreen *d = o.dashboard;
        QVERIFY(waitLoaded(d));
        // Stored after the load, so the dashboard still holds 2. The quick action has to open 2,
        // and the new choice shows up when the sidebar entry is used.
        prefs::setSelectedDesign(4);
        auto *quick = d->overview()->findChild<ui::HoverCard *>(QStringLiteral("quickNewPrescription"));
        QVERIFY(quick);
        QTest::mouseClick(quick, Qt::LeftButton);
        QCOMPARE(d->selectedIndex(), 1);
        QCOMPARE(d->shownPrescriptionDesign(), 2);

        d->sidebarItem(0)->click();
        QVERIFY(d->overview());
        d->sidebarItem(1)->click();
        // Choosing the entry read the preference again, which the quick action had not done.
        QCOMPARE(d->shownPrescriptionDesign(), 4);
        QCOMPARE(d->selectedDesign(), 4);

        // The settings quick action.
        d->sidebarItem(0)->click();
        auto *settings = d->overview()->findChild<ui::HoverCard *>(QStringLiteral("quickSettings"));
        QVERIFY(settings);
        // Screen readers meet the action cards as buttons named by their titles.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(settings);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Settings"));
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The card has to work from the keyboard as well, so it is pressed with Space and not
        // clicked.
        QTest::keyClick(settings, Qt::Key_Space);
        QCOMPARE(d->selectedIndex(), 6);
        QVERIFY(d->sidebarItem(6)->isSelected());
    }

    // A design added to the design table is offered on the settings page as a card of its
    // own; chosen there, the prescription entry opens its page, made by the entry's sheets.
    void aDesignInTheTableIsOfferedAndOpened()
    {
        ui::DesignEntry seven;
        // The first number after the six built-in designs; as an unknown number it would fall back
        // to 2, as designTable() shows.
        seven.number = 7;
        seven.name = QStringLiteral("Design Seven");
        // Traits and sheet are both taken from design 3, so the form can be recognised later by
        // its PrescriptionSheetThree.
        seven.traits = ui::DesignRegistry::entry(3).traits;
        seven.sheet = [](ui::PrescriptionDraft *draft, int page) -> ui::PrescriptionSheet * {
            return new ui::PrescriptionSheetThree(draft, page);
        };
        // The entry exists as long as this object. It is declared before the window, so the window
        // is destroyed first, also when a check fails and leaves the function early; no screen can
        // outlive the entry it was built from.
        ui::DesignRegistry::ScopedTestEntry added(std::move(seven));

        Opened o = open(makeClinic(true, QStringLiteral("x")));
        ui::AdminDashboardScreen *d = o.dashboard;
        QVERIFY(waitLoaded(d));
        d->sidebarItem(6)->click();
        auto *settings = qobject_cast<ui::SettingsScreen *>(d->contentScreen());
        QVERIFY(settings);
        // The settings page has a load of its own, apart from the dashboard's, and has to finish
        // it before a tab is chosen.
        QTRY_VERIFY(!settings->isLoading());
        settings->selectTab(ui::SettingsScreen::DesignTab);
        QStringList cards;
        // Looks one number past the new design, so a surplus card 8 would show up in the list.
        for (int design = 1; design <= 8; ++design)
            if (settings->findChild<QWidget *>(QStringLiteral("designCard%1").arg(design)))
                cards << QString::number(design);
        QCOMPARE(cards, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
        auto *card = settings->findChild<QWidget *>(QStringLiteral("designCard7"));
        QTRY_VERIFY(card->isVisible());
        // The card's label is made from the number: it reads "Design 7", not the entry's name
        // "Design Seven".
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("designName"))->text(), QStringLiteral("Design 7"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(settings->selectedDesign(), 7);
        // The click alone stores the choice; the prescription entry reads it from the preferences
        // next.
        QCOMPARE(prefs::selectedDesign(), 7);

        d->sidebarItem(1)->click();
        QCOMPARE(d->shownPrescriptionDesign(), 7);
        auto *form = qobject_cast<ui::PrescriptionDesignScreen *>(d->contentScreen());
        QVERIFY(form);
        QCOMPARE(form->design(), 7);
        QVERIFY(qobject_cast<ui::PrescriptionSheetThree *>(form->sheetHost()->sheet(0)));
        QCOMPARE(form->pageHeader()->title(), QStringLiteral("د نسخې ډیجیټل ټمپلیټ"));
        // Takes the window down while the added entry is still in the table.
        o.frame.reset();
    }

    // Collapsing or expanding the sidebar draws the content anew: the prescription form is
    // created again (an unsaved prescription is gone); other screens keep their state.
    void sidebarToggleRedrawsContent()
    {
        Opened o = open(makeClinic(true, QStringLiteral("x")));
        ui::AdminDashboardScreen *d = o.dashboard;
        QVERIFY(waitLoaded(d));
        auto *menu = d->findChild<QToolButton *>(QStringLiteral("menuButton"));
        QVERIFY(menu);
        QCOMPARE(menu->toolTip(), QStringLiteral("Show or hide menu"));
        QCOMPARE(d->sidebar()->width(), 260);

        d->sidebarItem(1)->click();
        // Becomes null when the form is deleted, which tells a form that was replaced from one
        // that was merely hidden.
        QPointer<QWidget> form = d->contentScreen();
        QVERIFY(form);
        menu->click();
        QVERIFY(!d->isSidebarExpanded());
        // The new form is there as soon as the click returns, while the old one is deleted later,
        // hence the QTRY check further down.
        QVERIFY(d->contentScreen() != form.data());
        QCOMPARE(d->shownPrescriptionDesign(), 2);
        QTRY_VERIFY(form.isNull());
        // The sidebar goes from 260 to 80 pixels and need not be there at once, so the width is
        // waited for.
        QTRY_COMPARE(d->sidebar()->width(), 80);
        QVERIFY(!d->sidebarItem(3)->isExpanded());
        // A folded entry shows no label, so its tool tip names it; unfolded, the tool tip is empty
        // again.
        QCOMPARE(d->sidebarItem(3)->toolTip(), QStringLiteral("Medicines"));

        // Choosing the entry again gives a fresh form too.
        form = d->contentScreen();
        // The entry was selected already. Choosing it once more still discards the form and what
        // was typed into it.
        d->sidebarItem(1)->click();
        QTRY_VERIFY(form.isNull());

        d->sidebarItem(3)->click();
        QPointer<QWidget> medicines = d->contentScreen();
        QVERIFY(qobject_cast<ui::MedicinesScreen *>(medicines.data()));
        menu->click();
        QVERIFY(d->isSidebarExpanded());
        QTRY_COMPARE(d->sidebar()->width(), 260);
        // Unlike the prescription form, this screen has to be the same object after the toggle, or
        // its state would be lost.
        QCOMPARE(d->contentScreen(), medicines.data());
        QVERIFY(medicines);
        QCOMPARE(d->sidebarItem(3)->toolTip(), QString());

        // The overview stays too, with its clock running.
        d->sidebarItem(0)->click();
        QPointer<ui::DashboardOverview> overview = d->overview();
        QPointer<ui::LiveClockWidget> clock = overview->clock();
        menu->click();
        // Both the overview and its clock have to be the same objects as before, not equal new
        // ones.
        QCOMPARE(d->overview(), overview.data());
        QCOMPARE(overview->clock(), clock.data());
        QVERIFY(clock->isTicking());
        // Leaving the overview takes the clock and its timer with it.
        d->sidebarItem(2)->click();
        QTRY_VERIFY(clock.isNull());
    }

    // Markup typed into the profile is shown as written on the dashboard: the doctor's line,
    // the profile entry and its tool tip when the menu is folded.
    void profileMarkupShowsAsWritten()
    {
        // Both texts hold tags that Qt would render in a label left to guess its format, the
        // specialty even an image.
        const QString name = QStringLiteral("<b>Dr. Ali</b> <font color=red size=7>Big</font>");
        const QString specialty = QStringLiteral("<img src=\"http://example.invalid/x.png\">Surgeon");
        Opened o = open(makeClinic(true, name, QVariant(), specialty));
        ui::AdminDashboardScreen *d = o.dashboard;
        QVERIFY(waitLoaded(d));
        // The helper returns the labels that fail to show the text as typed, so an empty list is
        // the pass and the list itself the message.
        for (const QString &written : {name, specialty})
            QVERIFY2(test::labelsNotShowing(o.frame.get(), written).isEmpty(),
                     qPrintable(test::labelsNotShowing(o.frame.get(), written).join(u'\n')));
        auto *doctor = d->overview()->findChild<QLabel *>(QStringLiteral("databaseDoctor"));
        QVERIFY(doctor);
        QVERIFY(test::shownText(doctor).contains(name));
        QCOMPARE(d->profileButton()->label(), name);
        d->findChild<QToolButton *>(QStringLiteral("menuButton"))->click();
        QTRY_VERIFY(!d->profileButton()->isExpanded());
        // Qt takes a tool tip that looks like markup for rich text. Reading it with Qt::AutoText
        // gives what a user would see, which has to be the tags themselves.
        QCOMPARE(test::shownText(d->profileButton()->toolTip(), Qt::AutoText), name);
    }

    // One language written from left to right and two from right to left.
    void sidebarLayout_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Dari") << QStringLiteral("fa");
        QTest::newRow("Pashto") << QStringLiteral("ps");
    }
    void sidebarLayout()
    {
        QFETCH(QString, language);
        ui::MyApp::setLanguage(language);
        Opened o = open(makeClinic(true, QStringLiteral("ډاکټر")));
        ui::AdminDashboardScreen *d = o.dashboard;
        QVERIFY(waitLoaded(d));

        auto *list = d->findChild<QScrollArea *>(QStringLiteral("sidebarList"));
        QVERIFY(list);
        // Entry 6 is left out, as the settings entry stands outside the scrolled list and is
        // checked separately below.
        const QList<int> listOrder = {0, 1, 2, 3, 4, 5, 7};
        // Below zero, so a first entry at the very top still counts as lower.
        int previousY = -1;
        for (int index : listOrder) {
            ui::SidebarButton *item = d->sidebarItem(index);
            QVERIFY(list->isAncestorOf(item));
            // Positions are taken relative to the dashboard, so entries inside the scrolled list
            // and those outside it can be compared.
            const int y = item->mapTo(d, QPoint(0, 0)).y();
            QVERIFY2(y > previousY, qPrintable(QString::number(index)));
            previousY = y;
        }
        // Settings and the profile button stand apart, at the bottom, in that order.
        ui::SidebarButton *settings = d->sidebarItem(6);
        QVERIFY(!list->isAncestorOf(settings));
        const int settingsY = settings->mapTo(d, QPoint(0, 0)).y();
        // With the minus one, touching is allowed and overlapping is not: for a list that ends at
        // 600, a settings entry at 600 passes and one at 599 fails.
        QVERIFY(settingsY > list->mapTo(d, QPoint(0, list->height())).y() - 1);
        QVERIFY(d->profileButton()->mapTo(d, QPoint(0, 0)).y() > settingsY);
        QVERIFY(d->profileButton()->geometry().bottom() <= d->sidebar()->height());

        // Labels in the active language; the sidebar on the start side.
        QCOMPARE(d->sidebarItem(3)->label(), i18n::tr("nav_medicines"));
        const bool rtl = language != QLatin1String("en");
        // Compares the two truth values, so the sidebar has to be to the right of the content in
        // Dari and Pashto and must not be in English.
        QCOMPARE(d->sidebar()->x() > d->contentScreen()->mapTo(d, QPoint(0, 0)).x(), rtl);

        // The selected entry is accent with white; the others transparent with grey.
        QTRY_COMPARE(d->sidebarItem(0)->currentLook().background, ui::colors::accent);
        QCOMPARE(d->sidebarItem(0)->currentLook().text, QColor(Qt::white));
        QVERIFY(d->sidebarItem(0)->currentLook().bold);
        QCOMPARE(d->sidebarItem(2)->currentLook().text, ui::colors::grey);
        QCOMPARE(d->sidebarItem(2)->currentLook().background.alpha(), 0);
        d->sidebarItem(2)->click();
        QTRY_COMPARE(d->sidebarItem(2)->currentLook().background, ui::colors::accent);
        QTRY_COMPARE(d->sidebarItem(0)->currentLook().text, ui::colors::grey);

        QVERIFY2(test::controlsWithoutAccessibleName(o.frame.get()).isEmpty(),
                 qPrintable(test::controlsWithoutAccessibleName(o.frame.get()).join(", ")));

        // A change of language re-labels the shown screen at once.
        ui::MyApp::setLanguage(QStringLiteral("en"));
        QCOMPARE(d->sidebarItem(3)->label(), QStringLiteral("Medicines"));
        // The labels change within the call, the mirrored layout follows later; in English the
        // sidebar starts at the left edge.
        QTRY_COMPARE(d->sidebar()->x(), 0);
    }

    // From 700 pixels of overview width on, the cards stand in rows of equal widths; below,
    // they are stacked.
    void cardRowsFollowTheWidth()
    {
        // The unfolded sidebar takes 260 pixels, so a window of 1300 leaves 1040 for the overview,
        // above the limit of 700. The resize to 900 further down goes below it.
        Opened o = open(makeClinic(true, QStringLiteral("x")), QSize(1300, 800));
        ui::AdminDashboardScreen *d = o.dashboard;
        QVERIFY(waitLoaded(d));
        ui::DashboardOverview *overview = d->overview();
        auto counters = [&] {
            QList<ui::HoverCard *> cards;
            for (const char *name :
                 {"counterPrescriptions", "counterMedicines", "counterCategories", "counterInstructions"})
                cards << overview->findChild<ui::HoverCard *>(QString::fromLatin1(name));
            return cards;
        };
        QTRY_VERIFY(overview->width() >= 700);
        QVERIFY(overview->cardsInOneRow());
        QTRY_COMPARE(counters().first()->y(), counters().last()->y());
        // One pixel of difference is allowed, since a width that does not divide by four leaves a
        // remainder: 1001 pixels give three cards of 250 and one of 251.
        for (ui::HoverCard *card : counters())
            QVERIFY(qAbs(card->width() - counters().first()->width()) <= 1);

        o.frame->resize(900, 800); // overview 640 wide
        QTRY_VERIFY(overview->width() < 700);
        QVERIFY(!overview->cardsInOneRow());
        QTRY_VERIFY(counters().last()->y() > counters().first()->y());
        // The same left edge for the first and the last card means a single column; two rows of
        // two would fail here.
        QCOMPARE(counters().first()->x(), counters().last()->x());
        // Nothing sticks out of the narrow overview.
        auto *body = overview->findChild<QScrollArea *>(QStringLiteral("overviewBody"));
        // Checked by width, as the stacked cards may scroll down but not sideways.
        QTRY_VERIFY(body->widget()->width() <= body->viewport()->width());
    }

    void hoverCardFollowsThePointer()
    {
        Opened o = open(makeClinic(true, QStringLiteral("x")));
        QVERIFY(waitLoaded(o.dashboard));
        auto *card = o.dashboard->overview()->findChild<ui::HoverCard *>(QStringLiteral("counterMedicines"));
        QCOMPARE(card->borderWidth(), 1.0);
        QCOMPARE(card->borderColor(), ui::colors::cardBorder);
        // The events are made by hand and sent to the card, so the result does not depend on where
        // the real pointer is or whether the platform has one.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(card, &enter);
        // The progress runs from 0 to 1 over time. Border width and colour are read at its end,
        // when they have reached 2 and green.
        QTRY_COMPARE(card->hoverProgress(), 1.0);
        QCOMPARE(card->borderWidth(), 2.0);
        QCOMPARE(card->borderColor(), ui::colors::green);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        QTRY_COMPARE(card->hoverProgress(), 0.0);
    }

    // A save the doctor started ends with its row, its PDF and its message, also when they
    // leave the form meanwhile: another sidebar entry during the pause before the capture or
    // while the row is stored, a logout, or closing the window (which waits for it).
    void leavingDuringASaveFinishesIt_data()
    {
        // "whileStoring" picks the moment of leaving: false leaves in the pause before the sheet
        // is captured, true when the row waits for a locked file.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whileStoring");
        QTest::newRow("sidebar, in the pause") << QStringLiteral("sidebar") << false;
        QTest::newRow("sidebar, while storing") << QStringLiteral("sidebar") << true;
        QTest::newRow("collapsing the sidebar") << QStringLiteral("collapse") << true;
        QTest::newRow("logout") << QStringLiteral("logout") << true;
        QTest::newRow("closing the window") << QStringLiteral("close") << true;
    }
    void leavingDuringASaveFinishesIt()
    {
        QFETCH(QString, how);
        QFETCH(bool, whileStoring);
        const QString path = makeClinic(true, QStringLiteral("x"));
        // The case expects exactly one PDF for Karim, and an earlier row has left one of its own
        // here.
        QDir(prescriptionsFolder()).removeRecursively();
        Opened o = open(path);
        // A logout deletes the dashboard and the other ways of leaving delete the form, so both
        // are held by pointers that notice it.
        QPointer<ui::AdminDashboardScreen> d = o.dashboard;
        QVERIFY(waitLoaded(d));
        d->sidebarItem(1)->click();
        QPointer<ui::PrescriptionDesignScreen> form = qobject_cast<ui::PrescriptionDesignScreen *>(d->contentScreen());
        QVERIFY(form);
        // The form's session loads by itself after the dashboard has; the save starts from a
        // session that is ready.
        QTRY_VERIFY(!form->session()->isLoading());
        form->draft()->setField(Field::PatientName, QStringLiteral("Karim"));

        // Another computer holds the file: the row waits to be stored.
        std::optional<db::Connection> holder;
        if (whileStoring) {
            // An exclusive transaction keeps other connections from writing, so the save stays
            // unfinished until the COMMIT below, however fast the computer is.
            holder.emplace(DatabaseHelper::openDatabase(path));
            holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        form->saveButton()->click();
        QVERIFY(form->session()->isSaving());
        // Leaving earlier than this would fall into the pause before the capture, which is the
        // case of the first row.
        if (whileStoring) // the sheet is captured and the save is on its own
            QTRY_COMPARE(PendingWork::count(), 2);

        if (how == QLatin1String("sidebar")) {
            // The form is gone after this while the save has still to finish, so the save may hold
            // nothing that belongs to the form.
            d->sidebarItem(3)->click();
            QTRY_VERIFY(form.isNull());
        } else if (how == QLatin1String("collapse")) {
            d->findChild<QToolButton *>(QStringLiteral("menuButton"))->click();
            QTRY_VERIFY(form.isNull());
        } else if (how == QLatin1String("logout")) {
            // Sends the signal directly; the way through the profile dialog's button is checked in
            // profileDialogAndLogout(). The pointer d must not be used after this branch.
            emit d->loggedOut();
            QTRY_VERIFY(d.isNull());
            QVERIFY(form.isNull());
        } else {
            // close() returns false because the window refuses for now. It stays visible,
            // remembers the wish and goes by itself when the work has ended.
            QVERIFY(!o.frame->close());
            QVERIFY(o.frame->isClosingAfterWork());
            QTest::qWait(100);
            QVERIFY(o.frame->isVisible());
        }
        // The rows are counted over the holder's own connection, as its transaction may keep
        // others from reading.
        if (holder) {
            // Nothing is stored yet: the save waits for the file.
            QCOMPARE(holder->scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions")), 0);
            // Ends the lock, and with it the wait of the save.
            holder->exec(QStringLiteral("COMMIT"));
            holder.reset();
        }

        // Leaves twenty seconds, more than the usual QTRY limit, since storing the row and writing
        // the PDF both have to end.
        QTRY_COMPARE_WITH_TIMEOUT(PendingWork::count(), 0, 20000);
        {
            db::Connection c = DatabaseHelper::openDatabase(path);
            QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM prescriptions WHERE patient_name = 'Karim'")), 1);
        }
        // The file name begins with the patient's name set above.
        const QStringList pdfs = QDir(prescriptionsFolder()).entryList({QStringLiteral("Karim_*.pdf")});
        QCOMPARE(pdfs.size(), 1);
        const QString pdf = QDir(prescriptionsFolder()).filePath(pdfs.first());
        // An empty or broken-off file would be smaller than this.
        QVERIFY(QFileInfo(pdf).size() > 10000);
        // No message is looked for when the window was closed; the check is that it disappears
        // without a second close().
        if (how == QLatin1String("close")) {
            QTRY_VERIFY(!o.frame->isVisible());
            return;
        }
        // The success message over the window, as the form would have shown it.
        ui::MessageDialog *message = nullptr;
        // The assignment is repeated with each try, so the pointer is set as soon as the dialog
        // appears.
        QTRY_VERIFY((message = test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog"))));
        QCOMPARE(message->kind(), ui::MessageDialog::Kind::Success);
        QCOMPARE(message->titleText(), QStringLiteral("بریالی ثبت او ذخیره!"));
        QCOMPARE(message->messageText(),
                 QStringLiteral("نسخه په ډیټابیس کې ثبت شوه او PDF یې ستاسو په ډسکټاپ کې دلته خوندي شو:\n")
                     + QDir::toNativeSeparators(pdf));
        QVERIFY(message->findChild<QPushButton *>(QStringLiteral("printButton")));
        // The window is the parent, because the form that started the save no longer exists, and
        // after a logout neither does the dashboard.
        QCOMPARE(message->parentWidget(), o.frame.get());
        message->button()->click();
        QTRY_VERIFY(!test::findTopLevel<ui::MessageDialog>(QStringLiteral("messageDialog")));
        QVERIFY(o.frame->isVisible());
    }

    void profileDialogAndLogout()
    {
        Opened o = open(makeClinic(true, QStringLiteral("ډاکټر")));
        // The logout at the end deletes the dashboard, which the last check waits for.
        QPointer<ui::AdminDashboardScreen> d = o.dashboard;
        QVERIFY(waitLoaded(d));
        d->profileButton()->click();
        auto *overlay = d->findChild<ui::BlurOverlay *>(QStringLiteral("blurOverlay"));
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        // The overlay covers the whole dashboard, sidebar included, so nothing behind the dialog
        // can be clicked.
        QCOMPARE(overlay->geometry(), d->rect());
        QWidget *card = overlay->content();
        QCOMPARE(card->objectName(), QStringLiteral("profileDialog"));
        QVERIFY(card->width() <= 368);
        QVERIFY(test::controlsWithoutAccessibleName(card).isEmpty());
        auto *cancel = card->findChild<QPushButton *>(QStringLiteral("profileCancelButton"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QPointer<ui::BlurOverlay> closed = overlay;
        cancel->click();
        // Hidden at once but deleted later. The pointer is waited for below, or the next
        // findChild() could return this old overlay and not the new one.
        QVERIFY(!overlay->isVisible());
        QCOMPARE(o.frame->currentScreen(), d.data());
        QTRY_VERIFY(closed.isNull());

        d->profileButton()->click();
        overlay = d->findChild<ui::BlurOverlay *>(QStringLiteral("blurOverlay"));
        // Opening the dialog again makes a new, visible overlay.
        QVERIFY(overlay && overlay->isVisible());
        auto *logout = overlay->content()->findChild<QPushButton *>(QStringLiteral("logoutButton"));
        QCOMPARE(logout->text(), QStringLiteral("Log out"));
        logout->click();
        // Depth 1 means the welcome screen has replaced the dashboard and was not put on top of
        // it, so there is no way back into the clinic.
        QCOMPARE(o.frame->depth(), 1);
        QVERIFY(o.frame->currentScreen() != d.data());
        QVERIFY(qobject_cast<ui::WelcomeScreen *>(o.frame->currentScreen()));
        QTRY_VERIFY(d.isNull());
    }
};

// Written out because the cases need widgets and with them a QApplication. It is created before
// the test object, whose environment is a member, and is destroyed after it.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestAdminDashboard test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_admin_dashboard.moc"
