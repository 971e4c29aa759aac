#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The NMEA checksum: the XOR of every byte of text.
quint8 SimChecksum(QByteArrayView text);

// A whole line as the device sends it: start character, body, "*hh", CR LF.
QByteArray SimSentence(QByteArrayView body, char start = '$');

// A TAG block carrying one parameter, such as "s:KM3-1": '\', the parameter, "*hh", '\'.
QByteArray SimTagBlock(QByteArrayView parameter);

// True when the line (TAG block allowed, line end optional) ends its sentence with a "*hh"
// that matches, and every TAG block in front carries a matching checksum too.
bool SimChecksumValid(QByteArrayView line);
