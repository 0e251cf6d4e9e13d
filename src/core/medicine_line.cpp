/*
 * Offers the fixed timing texts and converts a dose between one joined text and its four counts.
 */
#include "core/medicine_line.h"

namespace kavoru {

const QStringList &timingChoices()
{
    static const QStringList choices = {
        QStringLiteral("بعد از غذا"),
        QStringLiteral("پیش از غذا"),
        QStringLiteral("در بین غذا"),
        QStringLiteral("تشې معدې"),
    };
    return choices;
}

QStringList splitDose(const QString &dose, const QStringList &defaults)
{
    const QStringList parts = dose.split(QLatin1Char('-'));
    // Empty parts count: "1---1" splits into "1", "", "", "1" and is kept, while "1-0-1" has three
    // parts and gives `defaults`.
    if (parts.size() < 4)
        return defaults.mid(0, 4);
    return parts.mid(0, 4);
}

QString joinDose(const QString &morning, const QString &noon, const QString &afternoon, const QString &night)
{
    return QStringList{morning, noon, afternoon, night}.join(QLatin1Char('-'));
}

} // namespace kavoru
