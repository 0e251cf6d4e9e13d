#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kavoru::calendar {

struct ShamsiDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
};

// The dates the conversion holds for: Gregorian 1600-01-01 to 3700-12-31.
inline const QDate kFirstShamsiDate{1600, 1, 1};
inline const QDate kLastShamsiDate{3700, 12, 31};
bool inShamsiRange(const QDate &date);

// Gregorian to Solar Hijri with the published break-table arithmetic (the 33-year leap rule
// between the years at which its pattern shifts). A date outside the range above, or an
// invalid one, gives {0, 0, 0}.
ShamsiDate toShamsi(int year, int month, int day);
ShamsiDate toShamsi(const QDate &date);

// Pashto month name of a Solar Hijri month (1..12).
QString pashtoMonthName(int month);

// "1403 وري 1": year, Pashto month name and day, Latin digits without leading zeros; empty
// outside the range above.
QString convertToShamsi(const QDateTime &dateTime);
QString convertToShamsi(const QDate &date);

// "hh:mm:ss a" -- "01:07:09 PM" -- and "yyyy / MM / dd", both in US English conventions
// whatever the interface language.
QString formatClockTime(const QTime &time);
QString formatGregorianDate(const QDate &date);

} // namespace kavoru::calendar
