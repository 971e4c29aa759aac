#pragma once

#include "core/ConfigSentences.h"
#include "core/DeviceTables.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <optional>

// The device's three tables on the wire: answers of a configuration read into records, and the
// command sequences that replace a table in the device. Commands come without '$' and line end.

// Pauses of a store, in milliseconds: after the DELETE command and after every row.
inline constexpr int TableStoreDeletePause = 100;
inline constexpr int TableStoreRowPause = 5;

// How many characters a table field carries.
inline constexpr int RouteSentenceChars = 10;
inline constexpr int TableFieldChars = 15;
// Shortest sentence address the routing table takes (talker and formatter); the largest divisor
// the device holds, and how many digits of it can be typed.
inline constexpr int RouteSentenceMinChars = 5;
inline constexpr int RouteDivisorMax = 255;
inline constexpr int RouteDivisorDigits = 2;

// The divisor a routing row sends for the text of its cell: a number up to the largest as it is,
// anything else (no number, or above the largest) as 0 (none).
quint8 RouteDivisorOf(const QString &text);

namespace TableAnswer {
// "PZRTFL,R,sentence,inmask,divisor,outmask[,sa]". Ignored unless field 1 is "R" and field 2 is
// not empty; ConversionFailed (row untouched) when a mask or the source address is no number.
// The divisor text goes into divisorText unchanged, since the grid shows it as it came.
TAnswerResult FL(QByteArrayView line, TRouteRow &row, QByteArray *divisorText = nullptr);
// "PZRTMB,R,X,f1..f10". Ignored unless fields 1 and 2 are "R" and "X" and field 3 is not empty.
TAnswerResult MB(QByteArrayView line, TModbusRow &row);
// "PZRTMOB,R,mmsi,mark". Ignored unless field 1 is "R" and the MMSI is exactly nine characters.
TAnswerResult MOB(QByteArrayView line, TMobRow &row);
// What a table cannot hold of the row that an answer carries, one text per field, naming what
// the multiplexer sent and what the table keeps ("sentence GPRMCABCDEF is kept as GPRMCABCDE");
// empty when the row is held whole or the answer stores no row. A store sends what is kept.
QStringList FLCuts(QByteArrayView line);
QStringList MBCuts(QByteArrayView line);
QStringList MOBCuts(QByteArrayView line);
} // namespace TableAnswer

// The whole store of each table: the DELETE command, then one command per row in table order.
// Rows beyond the table's capacity are not sent; the device has no room for them.
QList<QByteArray> RouteStoreCommands(const QList<TRouteRow> &rows);
QList<QByteArray> ModbusStoreCommands(const QList<TModbusRow> &rows);
QList<QByteArray> MobStoreCommands(const QList<TMobRow> &rows);

// The first row of a store whose command is longer than one sentence line may be: its number
// from 1 and the command's length. Such a line is not sent, so the device would hold the table
// without that row; a store with one is sent not at all.
struct TStoreRowTooLong {
    int Row = 0;
    qsizetype Length = 0;
};
std::optional<TStoreRowTooLong> StoreRowTooLong(const QList<QByteArray> &storeCommands);

// Whether a character can be sent inside a table field: printable ASCII except the field
// separator, the checksum, start and TAG characters. The stores leave out any other.
bool TravelsInField(QChar ch);

QByteArray RouteRowCommand(const TRouteRow &row);   // "PZRTFL,C,%s,%0.2x,%u,%0.2x,%u"
QByteArray ModbusRowCommand(const TModbusRow &row); // "PZRTMB,C,X,%s,...,%s"
QByteArray MobRowCommand(const TMobRow &row);       // "PZRTMOB,C,%s"
QByteArray ModbusQuery();                           // "PZRTMB"

// The route that one captured sentence gives: the first five characters of its address; an input
// channel 1..8 ticks input bit channel - 1, 1000 + n is NMEA 2000 source address n; outputs "PC"
// and "W". A channel without an input column (0, 7, 9) ticks no input. Nothing for a negative
// channel, an NMEA 2000 address above 251 or an empty address.
std::optional<TRouteRow> CapturedRoute(int channel, QByteArrayView addressField);

// Output mask of a captured route: "PC" and "W".
inline constexpr quint8 CapturedOutputMask = 0x30;

// Text of a Modbus status code as the status column shows it, and its background.
enum class TStatusColour { Silver, Green, Yellow, Orange, LightGrey, Red };
struct TModbusStatus {
    QString Text;
    TStatusColour Colour = TStatusColour::Silver;
};
// An empty status is a silver cell; a text that is no hexadecimal number shows as it is, on red.
TModbusStatus DescribeModbusStatus(const QString &status);
