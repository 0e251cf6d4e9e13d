/*
 * Checks the conversion of Gregorian dates to Shamsi ones, the Pashto month names, and the clock
 * and date formats. Qt Test runs each slot that has a partner ending in _data once per row of that
 * partner, and QFETCH picks the values up by column name. Fixed rows pin known dates and range
 * edges, while consecutiveDays walks the range and compares each day with the one before.
 * clockPatterns changes the process-wide default locale, so it sets the C locale when done.
 */
#include "core/calendar.h"

#include <QtTest>

using namespace kavoru;

class TestCalendar : public QObject
{
    Q_OBJECT
private slots:
    void shamsiText_data()
    {
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nowruz 1403") << QDate(2024, 3, 20) << QStringLiteral("1403 وري 1");
        // Day 30 in month 12 shows that 1403 is a leap year, so 1404 starts on 21 March and not on
        // 20 March as 1403 did.
        QTest::newRow("last day of 1403") << QDate(2025, 3, 20) << QStringLiteral("1403 کب 30");
        QTest::newRow("nowruz 1404") << QDate(2025, 3, 21) << QStringLiteral("1404 وري 1");
        QTest::newRow("winter solstice") << QDate(2024, 12, 21) << QStringLiteral("1403 مرغومی 1");
        QTest::newRow("year 2000") << QDate(2000, 1, 1) << QStringLiteral("1378 مرغومی 11");
        // The first six months have 31 days, so month 7 starts only on the next day, 23 September.
        QTest::newRow("31st of month 6") << QDate(2025, 9, 22) << QStringLiteral("1404 ووزی 31");
        QTest::newRow("first of month 7") << QDate(2025, 9, 23) << QStringLiteral("1404 تله 1");
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QStringLiteral("1402 کب 10");
        QTest::newRow("month 9 name") << QDate(2024, 11, 21) << QStringLiteral("1403 لیندۍ 1");
    }
    void shamsiText()
    {
        QFETCH(QDate, gregorian);
        QFETCH(QString, expected);
        // The last second of the day must still give that day's date, so the time may not round it
        // up.
        QCOMPARE(calendar::convertToShamsi(QDateTime(gregorian, QTime(23, 59, 59))), expected);
    }

    // Edges of the stated range and the years where the 33-year rule alone goes wrong: the
    // leap pattern shifts (e.g. around 1633 and 2256), and dates before Nowruz of 1600.
    void edgeDates_data()
    {
        QTest::addColumn<QDate>("gregorian");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::newRow("first day of the range") << QDate(1600, 1, 1) << 978 << 10 << 11;
        QTest::newRow("1600-01-08") << QDate(1600, 1, 8) << 978 << 10 << 18;
        QTest::newRow("day before nowruz 979") << QDate(1600, 3, 20) << 978 << 12 << 30;
        QTest::newRow("nowruz 979") << QDate(1600, 3, 21) << 979 << 1 << 1;
        QTest::newRow("1633 leap shift") << QDate(1633, 3, 20) << 1011 << 12 << 30;
        QTest::newRow("1798 leap shift") << QDate(1798, 3, 20) << 1176 << 12 << 30;
        QTest::newRow("1899-12-31") << QDate(1899, 12, 31) << 1278 << 10 << 10;
        QTest::newRow("2101-01-01") << QDate(2101, 1, 1) << 1479 << 10 << 11;
        // Nowruz falls on 20 March here, although 1701 below starts on 21 March.
        QTest::newRow("nowruz 1635 a day early") << QDate(2256, 3, 20) << 1635 << 1 << 1;
        QTest::newRow("nowruz 1701") << QDate(2322, 3, 21) << 1701 << 1 << 1;
        QTest::newRow("last day of the range") << QDate(3700, 12, 31) << 3079 << 10 << 10;
        // Outside the range, and for an invalid date, all three numbers are 0.
        QTest::newRow("day before the range") << QDate(1599, 12, 31) << 0 << 0 << 0;
        QTest::newRow("day after the range") << QDate(3701, 1, 1) << 0 << 0 << 0;
        QTest::newRow("invalid date") << QDate() << 0 << 0 << 0;
    }
    void edgeDates()
    {
        QFETCH(QDate, gregorian);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const calendar::ShamsiDate s = calendar::toShamsi(gregorian);
        QCOMPARE(s.year, year);
        QCOMPARE(s.month, month);
        QCOMPARE(s.day, day);
        // An expected year of 0 marks a date that cannot be converted: inShamsiRange must then be
        // false and the text empty.
        QCOMPARE(calendar::inShamsiRange(gregorian), year != 0);
        QCOMPARE(calendar::convertToShamsi(gregorian).isEmpty(), year == 0);
    }

    // The month names are used character for character.
    void monthNameCodePoints()
    {
        // These letters look much alike on screen, so the code points are compared: month 1 ends
        // in U+064A, month 9 in U+06CD.
        QCOMPARE(calendar::pashtoMonthName(1).back().unicode(), char16_t(0x064A));
        QCOMPARE(calendar::pashtoMonthName(9).back().unicode(), char16_t(0x06CD));
        for (int month = 1; month <= 12; ++month)
            QVERIFY2(!calendar::pashtoMonthName(month).contains(QChar(0x064A)) || month == 1,
                     qPrintable(calendar::pashtoMonthName(month)));
        QVERIFY(calendar::pashtoMonthName(0).isEmpty());
        QVERIFY(calendar::pashtoMonthName(13).isEmpty());
    }

    // Day after day over the whole stated range the Shamsi date advances by exactly one day,
    // and a new year starts exactly on the first of month 1.
    void consecutiveDays()
    {
        QDate day = calendar::kFirstShamsiDate;
        calendar::ShamsiDate previous = calendar::toShamsi(day);
        // The day advances before it is checked, so the strict comparison still covers
        // kLastShamsiDate itself.
        while (day < calendar::kLastShamsiDate) {
            day = day.addDays(1);
            const calendar::ShamsiDate s = calendar::toShamsi(day);
            const bool sameMonth = s.year == previous.year && s.month == previous.month && s.day == previous.day + 1;
            const bool nextMonth = s.year == previous.year && s.month == previous.month + 1 && s.day == 1;
            // A year may end only from month 12, as in 978/12/30 to 979/1/1.
            const bool nextYear = s.year == previous.year + 1 && s.month == 1 && s.day == 1 && previous.month == 12;
            QVERIFY2(sameMonth || nextMonth || nextYear, qPrintable(day.toString(Qt::ISODate)));
            // The step check alone would accept a day 32 after day 31, so the month length is
            // bounded here.
            QVERIFY(s.day <= (s.month <= 6 ? 31 : 30));
            previous = s;
        }
    }

    void clockPatterns_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // On the 12-hour clock hour 0 shows as 12 AM, and 13 as 01 PM with its leading zero.
        QTest::newRow("after midnight") << QTime(0, 0, 5) << QStringLiteral("12:00:05 AM");
        QTest::newRow("afternoon") << QTime(13, 7, 9) << QStringLiteral("01:07:09 PM");
        QTest::newRow("noon") << QTime(12, 0, 0) << QStringLiteral("12:00:00 PM");
        QTest::newRow("before midnight") << QTime(23, 59, 59) << QStringLiteral("11:59:59 PM");
    }
    void clockPatterns()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        // Whatever the default locale (Dari lays out the screens), digits and markers stay.
        for (const char *locale : {"en_US", "fa_AF", "ps_AF"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            QCOMPARE(calendar::formatClockTime(time), expected);
        }
        // This runs while ps_AF, the last locale of the loop, is still the default.
        QCOMPARE(calendar::formatGregorianDate(QDate(2025, 1, 5)), QStringLiteral("2025 / 01 / 05"));
        QLocale::setDefault(QLocale::c());
    }
};

// No window is needed, so the main function starts without a GUI. The moc include must follow
// because the Q_OBJECT class lives in a .cpp.
QTEST_GUILESS_MAIN(TestCalendar)
#include "test_calendar.moc"
