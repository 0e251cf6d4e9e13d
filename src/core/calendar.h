#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace kavoru::calendar {

struct ShamsiDate {
    int year;
    int month; // 1..12
    int day;   // 1..31
};

// Gregorian to Solar Hijri with the 33-year-cycle arithmetic; valid for years from 1600 on.
ShamsiDate toShamsi(int year, int month, int day);
ShamsiDate toShamsi(const QDate &date);

// Pashto month name of a Solar Hijri month (1..12).
QString pashtoMonthName(int month);

// "1403 وري 1": year, Pashto month name and day, Latin digits without leading zeros.
QString convertToShamsi(const QDateTime &dateTime);
QString convertToShamsi(const QDate &date);

// "hh:mm:ss a" -- "01:07:09 PM" -- and "yyyy / MM / dd", both in US English conventions
// whatever the interface language.
QString formatClockTime(const QTime &time);
QString formatGregorianDate(const QDate &date);

} // namespace kavoru::calendar
