#pragma once

#include <QString>
#include <QVector>

#include <functional>

namespace kavoru::bench {

struct Timing {
    double medianMs;
    double minMs;
    double maxMs;
    int runs;
};

// The median, minimum and maximum of samples taken by the caller (in milliseconds).
Timing summarise(QVector<double> samples);

// Runs `fn` `runs` times (after `warmup` untimed runs) and reports the median.
Timing measure(const std::function<void()> &fn, int runs, int warmup = 1);

// Peak resident memory of this process so far, in MiB (Linux; 0 elsewhere).
double peakMemoryMiB();
double currentMemoryMiB();

void report(const QString &name, const Timing &timing);

} // namespace kavoru::bench
