#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Received sentence lines are at most this long, CR LF included.
inline constexpr int MaxLineLength = 128;
// Fields and TAG blocks are cut to this many characters.
inline constexpr int MaxFieldLength = 101;
// A framed outgoing line ('$', text, CR LF) is at most this long.
inline constexpr int MaxOutgoingLength = 100;

// Copies field n of a sentence line into out. Returns its length, -9 when the line is
// no sentence (out untouched) or -1 when the sentence has no field n (out emptied).
int GetField(QByteArrayView line, int n, QByteArray &out);

// Convenience form: the field, or an empty array when it is missing or the line is no sentence.
QByteArray FieldOf(QByteArrayView line, int n);

// 1..25 for the addresses of ProprietarySentences, 0 for anything else.
int GetSentenceType(QByteArrayView address);

// True when the line starts with a TAG block; out then holds it, through the last '\'.
bool ExtractTagBlock(QByteArrayView line, QByteArray &out);

// -1 no known source, 0..9 an NMEA 0183 input, 1000 + n an NMEA 2000 source address.
int GetTagSource(QByteArrayView tagBlock, QByteArrayView tagSource);

void SetBit(quint32 &mask, int bit, bool on);
bool TestBit(quint32 mask, int bit);

// The outgoing framing: '$' in front unless the text starts with '!', '$' or '\', then CR LF.
// Empty text, and text whose framed line would exceed MaxOutgoingLength, give an empty result:
// the device cannot take a longer line, and a cut command would do something else.
QByteArray FrameOutgoing(QByteArrayView text);

// The text a sent command is logged with: the framed line without its CR LF.
QByteArray OutgoingText(QByteArrayView text);
