#include "core/calendar.h"

#include <QLocale>

#include <array>

namespace kavoru::calendar {

ShamsiDate toShamsi(int y, int m, int d)
{
    static constexpr std::array<int, 12> monthDays = {31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
    const long gy = y - 1600;
    const int gm = m - 1;
    const long gd = d - 1;

    long n = 365 * gy + (gy + 3) / 4 - (gy + 99) / 100 + (gy + 399) / 400;
    for (int i = 0; i < gm; ++i)
        n += monthDays[static_cast<size_t>(i)];
    const bool leap = (gy % 4 == 0 && gy % 100 != 0) || gy % 400 == 0;
    if (gm > 1 && leap)
        ++n;
    n += gd;

    long j = n - 79;
    const long cycles = j / 12053;
    j %= 12053;
    long jy = 979 + 33 * cycles + 4 * (j / 1461);
    j %= 1461;
    if (j >= 366) {
        jy += (j - 1) / 365;
        j = (j - 1) % 365;
    }
    int month = 0;
    for (; month < 11; ++month) {
        const int length = month < 6 ? 31 : 30;
        if (j < length)
            break;
        j -= length;
    }
    return {static_cast<int>(jy), month + 1, static_cast<int>(j + 1)};
}

ShamsiDate toShamsi(const QDate &date) { return toShamsi(date.year(), date.month(), date.day()); }

QString pashtoMonthName(int month)
{
    static const std::array<QString, 12> names = {
        QStringLiteral("\u0648\u0631\u064A"),                          // وري
        QStringLiteral("\u063A\u0648\u06CC\u06CC"),                    // غویی
        QStringLiteral("\u063A\u0628\u0631\u06AB\u0648\u0644\u06CC"),  // غبرګولی
        QStringLiteral("\u062A\u06CC\u0631"),                          // تیر
        QStringLiteral("\u0632\u0645\u0631\u06CC"),                    // زمری
        QStringLiteral("\u0648\u0648\u0632\u06CC"),                    // ووزی
        QStringLiteral("\u062A\u0644\u0647"),                          // تله
        QStringLiteral("\u0644\u0693\u0645"),                          // لړم
        QStringLiteral("\u0644\u06CC\u0646\u062F\u06CD"),              // لیندۍ
        QStringLiteral("\u0645\u0631\u063A\u0648\u0645\u06CC"),        // مرغومی
        QStringLiteral("\u0633\u0644\u0648\u0627\u063A\u0647"),        // سلواغه
        QStringLiteral("\u06A9\u0628"),                                // کب
    };
    if (month < 1 || month > 12)
        return {};
    return names[static_cast<size_t>(month - 1)];
}

QString convertToShamsi(const QDate &date)
{
    const ShamsiDate s = toShamsi(date);
    return QStringLiteral("%1 %2 %3").arg(s.year).arg(pashtoMonthName(s.month)).arg(s.day);
}

QString convertToShamsi(const QDateTime &dateTime) { return convertToShamsi(dateTime.date()); }

namespace {
const QLocale &usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

QString formatClockTime(const QTime &time)
{
    return usEnglish().toString(time, QStringLiteral("hh:mm:ss AP"));
}

QString formatGregorianDate(const QDate &date)
{
    return usEnglish().toString(date, QStringLiteral("yyyy / MM / dd"));
}

} // namespace kavoru::calendar
