#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// One line of a recording.
struct TRecordedLine {
    enum class TKind { Sentence, Sent, Comment, Binary, TooLong, Other };
    TKind Kind = TKind::Other;
    QByteArray Line;    // the line as received, CR LF appended (TAG block kept); empty for TooLong
    qint64 TimeMs = -1; // milliseconds from the recording's first time (earlier ones negative); -1 when none
    qint64 Number = 0;  // line number in the file, from 1
};

// Reads recordings line by line: this program's plain and diagnostic logs ("[hh:mm:ss.zzz Ser<-] ..."),
// and plain NMEA files from other tools (TAG block times "c:" used when present). Streams the file
// with bounded memory: a line longer than MaxLine is skipped to its end and reported as TooLong.
class TRecordingReader {
public:
    static constexpr qsizetype MaxLine = 4096;

    explicit TRecordingReader(QIODevice *device) : FDevice(device) {}
    // False at the end of the file.
    bool Next(TRecordedLine &out);

    qint64 Lines() const { return FLines; }
    qint64 Sentences() const { return FSentences; }
    qint64 BinaryLines() const { return FBinary; }
    bool HasTimes() const { return FHaveTime; }
    // Bytes of the file read into lines so far, for a progress bar.
    qint64 Position() const { return FDevice->pos() - (FBuffer.size() - FPos); }

private:
    bool readLine(QByteArray &line, bool &tooLong);
    qint64 timeOf(QByteArrayView line, bool diagnostic, int hh, int mm, int ss, int zzz);

    QIODevice *FDevice;
    QByteArray FBuffer;
    qsizetype FPos = 0;
    bool FAfterCr = false; // the last line ended at CR: a LF right after it belongs to that end
    bool FSeenLf = false;  // the file ends its lines with LF: a CR is then part of its line
    qint64 FLines = 0, FSentences = 0, FBinary = 0;
    bool FHaveTime = false;
    qint64 FFirstMs = 0;     // the first time seen, of its kind
    qint64 FLastDayMs = -1;  // the last time of day, to follow midnight
    qint64 FDays = 0;
};
