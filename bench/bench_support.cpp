#include "bench_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace kavoru::bench {

Timing measure(const std::function<void()> &fn, int runs, int warmup)
{
    for (int i = 0; i < warmup; ++i)
        fn();
    QVector<double> samples;
    samples.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        samples.append(timer.nsecsElapsed() / 1e6);
    }
    return summarise(std::move(samples));
}

Timing summarise(QVector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const int n = int(samples.size());
    if (n == 0)
        return {0, 0, 0, 0};
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2.0;
    return {median, samples.front(), samples.back(), n};
}

namespace {
double statusField(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpression re(QString::fromLatin1(field) + QStringLiteral(R"(:\s+(\d+) kB)"));
    const auto match = re.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}
} // namespace

double peakMemoryMiB()
{
    return statusField("VmHWM");
}
double currentMemoryMiB()
{
    return statusField("VmRSS");
}

void report(const QString &name, const Timing &t)
{
    std::printf("%-48s median %9.3f ms   min %9.3f ms   max %9.3f ms   (%d runs)\n", name.toUtf8().constData(),
                t.medianMs, t.minMs, t.maxMs, t.runs);
    std::fflush(stdout);
}

} // namespace kavoru::bench
