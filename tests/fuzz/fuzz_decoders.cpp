// libFuzzer target of the line check, the sentence decoders and the recording reader. Built only
// on request (-DQVL_FUZZ=ON with clang):
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQVL_FUZZ=ON && cmake --build build-fuzz --target fuzz_decoders
//   build-fuzz/tests/fuzz/fuzz_decoders -max_total_time=60 tests/fuzz/corpus
// A line that decodes must have passed the line check, and a failure must say why.
#include "core/LineVerdict.h"
#include "core/RecordingReader.h"
#include "core/RecordingStats.h"
#include "core/SentenceDecoder.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TSentenceDecoder decoder;
    static qint64 now = 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Each input line alone, through the decoder (which keeps AIS parts across inputs).
    for (const QByteArray &line : input.split('\n')) {
        const TLineVerdict v = CheckLine(line);
        const TDecodedSentence d = decoder.Decode(line, now += 7);
        if (d.Decoded() && !v.Good())
            std::abort();
        if (d.State == TDecodedSentence::TState::Failed && d.Why.isEmpty())
            std::abort();
        (void)d.Text();
    }
    // The whole input as a recording.
    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    TRecordingReader reader(&buffer);
    TRecordingStats stats;
    TRecordedLine l;
    while (reader.Next(l)) {
        if (l.Line.size() > TRecordingReader::MaxLine + 2)
            std::abort();
        stats.Add(l.Line, l.TimeMs);
    }
    (void)stats.Rows();
    return 0;
}
