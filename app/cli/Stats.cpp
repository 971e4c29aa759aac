/*
 * Streams a recorded file line by line into statistics per address and source, then prints them as
 * a table. The table goes to out, while errors and the closing summary go to err, so a script can
 * read out alone. Lines too long to read are only tallied for the summary.
 */
#include "app/cli/Stats.h"

#include "core/RecordingReader.h"
#include "core/RecordingStats.h"
#include "core/TrafficStats.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

int RunStats(const QString &path, QTextStream &out, QTextStream &err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "qvl-cli: " << QDir::toNativeSeparators(path) << ": " << file.errorString() << Qt::endl;
        return 1;
    }
    TRecordingReader reader(&file);
    TRecordingStats stats;
    TRecordedLine line;
    quint64 tooLong = 0;
    while (reader.Next(line)) {
        if (line.Kind == TRecordedLine::TKind::TooLong)
            ++tooLong;
        else if (line.Kind == TRecordedLine::TKind::Sentence || line.Kind == TRecordedLine::TKind::Binary)
            stats.Add(line.Line, line.TimeMs);
    }
    // Tested before the header is written, so a failed run leaves out empty.
    if (stats.NmeaLines() == 0) {
        err << "qvl-cli: " << QDir::toNativeSeparators(path) << ": no NMEA sentences in " << reader.Lines() << " lines"
            << Qt::endl;
        return 1;
    }
    // Tab-separated for scripts; rate "-" when the file has no times.
    out << "Address\tSource\tCount\tRate/s\tBad checksum\tMalformed\tLatest\n";
    // Added up from the rows, so lines of dropped addresses are missing from both totals.
    quint64 bad = 0, malformed = 0;
    for (const TRecordingStats::Row &r : stats.Rows()) {
        const double rate = r.Rate();
        // A tab inside the latest line would add a column, so it becomes a space.
        out << TrafficAddressText(r.Address) << '\t' << (r.Source.isEmpty() ? QStringLiteral("-") : r.Source) << '\t'
            << r.Count << '\t' << (rate < 0 ? QStringLiteral("-") : QString::number(rate, 'f', 2)) << '\t' << r.BadChecksum
            << '\t' << r.Malformed << '\t' << QString(r.Latest).replace(u'\t', u' ') << '\n';
        bad += r.BadChecksum;
        malformed += r.Malformed;
    }
    // The rows end in a plain newline, which does not flush; without this the summary could appear
    // ahead of the table on a terminal.
    out.flush();
    err << QStringLiteral("%1: %2 lines, %3 sentences, %4 bad checksums, %5 malformed")
               .arg(QDir::toNativeSeparators(path)).arg(reader.Lines()).arg(stats.NmeaLines()).arg(bad).arg(malformed);
    if (tooLong)
        err << QStringLiteral(", %1 lines too long to read").arg(tooLong);
    if (stats.DroppedRows())
        err << QStringLiteral(", %1 lines of addresses beyond %2 not counted").arg(stats.DroppedRows()).arg(TRecordingStats::MaxRows);
    err << Qt::endl;
    return 0;
}
