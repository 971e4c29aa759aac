#pragma once

class QString;
class QTextStream;

// qvl-cli stats FILE: the statistics of a recording. Exit status 0, or 1 when the file cannot be
// read or holds no NMEA at all.
int RunStats(const QString &path, QTextStream &out, QTextStream &err);
