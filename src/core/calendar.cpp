#include "core/calendar.h"

#include <QLocale>

#include <array>

namespace kavoru::calendar {

namespace {

// Solar Hijri years at which the pattern of leap years changes; between two of them leap
// years follow the 33-year rule. The table covers the years -61 to 3177.
constexpr std::array<int, 20> kBreaks = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                                         1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

struct YearStart {
    bool leap; // the Solar Hijri year `jy` has 366 days
    int march; // the day in March of its Gregorian year on which it begins
};

// Division and remainder rounding toward zero, as the break-table arithmetic is written.
constexpr int quot(int a, int b)
{
    return a / b;
}
constexpr int rem(int a, int b)
{
    return a % b;
}

YearStart yearStart(int jy)
{
    const int gy = jy + 621;
    int leapJ = -14;
    int jp = kBreaks[0];
    int jump = 0;
    for (size_t i = 1; i < kBreaks.size(); ++i) {
        const int jm = kBreaks[i];
        jump = jm - jp;
        if (jy < jm)
            break;
        leapJ += quot(jump, 33) * 8 + quot(rem(jump, 33), 4);
        jp = jm;
    }
    int n = jy - jp;
    leapJ += quot(n, 33) * 8 + quot(rem(n, 33) + 3, 4);
    if (rem(jump, 33) == 4 && jump - n == 4)
        ++leapJ;
    const int leapG = quot(gy, 4) - quot((quot(gy, 100) + 1) * 3, 4) - 150;
    const int march = 20 + leapJ - leapG;
    if (jump - n < 6)
        n = n - jump + quot(jump + 4, 33) * 33;
    int leap = rem(rem(n + 1, 33) - 1, 4);
    if (leap == -1)
        leap = 4;
    return {leap == 0, march};
}

} // namespace

bool inShamsiRange(const QDate &date)
{
    return date.isValid() && date >= kFirstShamsiDate && date <= kLastShamsiDate;
}

ShamsiDate toShamsi(int y, int m, int d)
{
    const QDate date(y, m, d);
    if (!inShamsiRange(date))
        return {};
    int jy = y - 621;
    const YearStart start = yearStart(jy);
    qint64 k = date.toJulianDay() - QDate(y, 3, start.march).toJulianDay();
    if (k >= 0) {
        if (k <= 185)
            return {jy, int(1 + k / 31), int(k % 31 + 1)};
        k -= 186;
    } else {
        // Before Nowruz: the last months of the previous Solar Hijri year.
        --jy;
        k += 179;
        if (yearStart(jy).leap)
            ++k;
    }
    return {jy, int(7 + k / 30), int(k % 30 + 1)};
}

ShamsiDate toShamsi(const QDate &date)
{
    return toShamsi(date.year(), date.month(), date.day());
}

QString pashtoMonthName(int month)
{
    static const std::array<QString, 12> names = {
        QStringLiteral("\u0648\u0631\u064A"),                         // وري
        QStringLiteral("\u063A\u0648\u06CC\u06CC"),                   // غویی
        QStringLiteral("\u063A\u0628\u0631\u06AB\u0648\u0644\u06CC"), // غبرګولی
        QStringLiteral("\u062A\u06CC\u0631"),                         // تیر
        QStringLiteral("\u0632\u0645\u0631\u06CC"),                   // زمری
        QStringLiteral("\u0648\u0648\u0632\u06CC"),                   // ووزی
        QStringLiteral("\u062A\u0644\u0647"),                         // تله
        QStringLiteral("\u0644\u0693\u0645"),                         // لړم
        QStringLiteral("\u0644\u06CC\u0646\u062F\u06CD"),             // لیندۍ
        QStringLiteral("\u0645\u0631\u063A\u0648\u0645\u06CC"),       // مرغومی
        QStringLiteral("\u0633\u0644\u0648\u0627\u063A\u0647"),       // سلواغه
        QStringLiteral("\u06A9\u0628"),                               // کب
    };
    if (month < 1 || month > 12)
        return {};
    return names[static_cast<size_t>(month - 1)];
}

QString convertToShamsi(const QDate &date)
{
    const ShamsiDate s = toShamsi(date);
    if (s.year == 0)
        return {};
    return QStringLiteral("%1 %2 %3").arg(s.year).arg(pashtoMonthName(s.month)).arg(s.day);
}

QString convertToShamsi(const QDateTime &dateTime)
{
    return convertToShamsi(dateTime.date());
}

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
