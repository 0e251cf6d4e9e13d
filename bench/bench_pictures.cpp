// Reading the clinic's pictures (logo, background): how long a refusal and a read take.
//  - a 30000 x 30000 PNG (one bit a pixel, a few MB on disk, 3.6 GB as 32-bit pixels): refused
//    from its header;
//  - a 6000 x 4000 JPEG photograph cut to a third: refused as damaged;
//  - the same JPEG whole: its first read (decoded reduced to the sheet's size) and a read
//    again for the same use (kept, not decoded again).
//   bench_pictures [RUNS]
#include "bench_support.h"

#include "core/picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

using namespace kavoru;

namespace {

const QSize kSheetUse(2382, 3369); // the largest use: a sheet's background at three times its size

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void expect(const picture::Read &read, picture::Read::Problem problem, const char *what)
{
    if (read.problem != problem)
        qFatal("%s: problem %d, expected %d", what, int(read.problem), int(problem));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    QTemporaryDir dir;

    QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        QImage image(30000, 30000, QImage::Format_Mono);
        image.fill(0);
        if (!image.save(huge, "PNG"))
            qFatal("cannot write the huge picture");
    }
    std::printf("huge PNG: %.1f MB on disk\n", double(QFile(huge).size()) / 1e6);
    bench::report(QStringLiteral("30000 x 30000 PNG refused"),
                  bench::measure(
                      [&] {
                          expect(picture::readScaled(huge, kSheetUse, Qt::KeepAspectRatioByExpanding),
                                 picture::Read::Problem::TooLarge, "huge PNG");
                      },
                      runs));

    QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255);
        }
        if (!image.save(photo, "JPEG", 90))
            qFatal("cannot write the photograph");
    }
    const QByteArray whole = readAll(photo);
    const QString cut = write(dir, QStringLiteral("cut.jpg"), whole.left(whole.size() / 3));
    bench::report(QStringLiteral("24 MP JPEG cut to a third refused"),
                  bench::measure(
                      [&] {
                          expect(picture::readScaled(cut, kSheetUse, Qt::KeepAspectRatioByExpanding),
                                 picture::Read::Problem::Damaged, "cut JPEG");
                      },
                      runs));

    // A first read needs a file not read before: one copy per run.
    QVector<double> first;
    for (int i = 0; i < runs; ++i) {
        const QString copy = write(dir, QStringLiteral("photo%1.jpg").arg(i), whole);
        first.append(bench::measure(
                         [&] {
                             expect(picture::readScaled(copy, kSheetUse, Qt::KeepAspectRatioByExpanding),
                                    picture::Read::Problem::None, "photograph");
                         },
                         1, 0)
                         .medianMs);
    }
    bench::report(QStringLiteral("24 MP JPEG, first read"), bench::summarise(first));
    bench::report(QStringLiteral("24 MP JPEG, read again for the same use"),
                  bench::measure(
                      [&] {
                          expect(picture::readScaled(photo, kSheetUse, Qt::KeepAspectRatioByExpanding),
                                 picture::Read::Problem::None, "photograph again");
                      },
                      runs));
    std::printf("decoded %d times; peak memory %.0f MiB\n", picture::decodeCount(), bench::peakMemoryMiB());
    return 0;
}
