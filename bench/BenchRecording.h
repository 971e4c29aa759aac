#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>

// Writes a recording of about `megabytes` in the diagnostic log format: lines 10 ms apart, every
// fifth an AIS line, each behind the next of `tags` (none when empty).
inline void WriteRecording(const QString &path, qint64 megabytes, const QList<QByteArray> &nmea,
                           const QList<QByteArray> &ais, const QList<QByteArray> &tags = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the recording");
    qint64 written = 0, ms = 0, i = 0;
    QByteArray chunk;
    while (written < megabytes * 1024 * 1024) {
        const QByteArray &l = i % 5 == 4 ? ais[i % ais.size()] : nmea[i % nmea.size()];
        ms += 10;
        const qint64 day = ms % (24 * 3600 * 1000);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld:%02lld.%03lld Ser<-] ", day / 3600000, day / 60000 % 60,
                      day / 1000 % 60, day % 1000);
        chunk += stamp;
        if (!tags.isEmpty())
            chunk += tags[i % tags.size()];
        chunk += l;
        ++i;
        if (chunk.size() > 1 << 20) {
            f.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    f.write(chunk);
}
