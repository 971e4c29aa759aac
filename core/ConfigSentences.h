#pragma once

#include "core/DeviceConfig.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>

// Commands are built without '$' and line end; SendSentence frames them.
// Numbers in hexadecimal go out in capitals, zero-padded ("%0.2x", "%0.8x").
namespace ConfigCmd {
QByteArray Query();                                  // "PZRTCFQ"
QByteArray HostSpeed(int code);                      // "PZRTCF,C," + digit
QByteArray PrioTimeoutOnly(int code);                // "PZRTCF,C,," + digit
QByteArray Routing(const TDeviceConfig &c);          // "PZRTDR,C,%0.2x,%0.1x,%0.2x,%0.1x"
QByteArray TalkerIds(const TDeviceConfig &c);        // "PZRTID,C,%s,%s,%s,%s,%s"
QByteArray Speeds(const TDeviceConfig &c);           // "PZRTSP,C,%u,%u,%u,%u,%u"
QByteArray Options(quint32 mask);                    // "PZRTOP,C,%0.8x"
QByteArray OptionBit(unsigned bit, unsigned value);  // "PZRTOP,C,%u,%u"
QByteArray Priorities(const TDeviceConfig &c);       // "PZRTPR,C,%u,%u,%u,%u,%u"
QByteArray InputModes(const TDeviceConfig &c);       // "PZRTIN,C,%u,%u,%u,%u"
QByteArray DeviceInstances(const TDeviceConfig &c);  // "PZRTND,C,%u,%u,%u,%u,%u,%u"
QByteArray DeviceFunctions(const TDeviceConfig &c);  // "PZRTNF,C,%u,%u,%u,%u,%u,%u"
QByteArray N2KOptions(quint32 mask);                 // "PZRTNO,C,%0.8x"
QByteArray ResetFactory();                           // "PZRTRESET,1"
} // namespace ConfigCmd

// Field readers of the answers. Both fail on an empty field or one that is no number.
bool ReadDecimal(QByteArrayView field, qint32 &value);   // signed 32-bit decimal
bool ReadHex(QByteArrayView field, quint32 &value);      // 1 to 8 hex digits, either case
// The outputs of an overflow report ("PZRTOV,<hex>"; bit 0 output 1, bit 1 output 2).
bool OverflowMask(QByteArrayView line, quint32 &mask);

// What happened to one configuration answer.
enum class TAnswerResult {
    Ignored,         // field 1 is not exactly "R": nothing read
    Stored,          // every field read and stored
    ConversionFailed // a numeric field did not convert; the fields before it are stored
};

// Each parser reads its fields in order and stores them in the record at once; the first
// conversion failure stops it. The line is the whole received sentence (TAG block and CR LF too).
namespace ConfigAnswer {
TAnswerResult CF(QByteArrayView line, TDeviceConfig &c);
TAnswerResult DR(QByteArrayView line, TDeviceConfig &c);
TAnswerResult ID(QByteArrayView line, TDeviceConfig &c);
TAnswerResult SP(QByteArrayView line, TDeviceConfig &c);
TAnswerResult OP(QByteArrayView line, TDeviceConfig &c);
TAnswerResult PR(QByteArrayView line, TDeviceConfig &c);
TAnswerResult IN(QByteArrayView line, TDeviceConfig &c);
TAnswerResult UI(QByteArrayView line, TDeviceConfig &c);
TAnswerResult ND(QByteArrayView line, TDeviceConfig &c);
TAnswerResult NF(QByteArrayView line, TDeviceConfig &c);
TAnswerResult NO(QByteArrayView line, TDeviceConfig &c);
// NA: the six source-address label texts ("-" becomes "n/a"); never fails.
TAnswerResult NA(QByteArrayView line, std::array<QString, 6> &labels);
} // namespace ConfigAnswer

// What one configuration read delivered: whole only when every configuration group (CF to NO)
// came as a report and no answer of the read, table rows included, failed to convert. Anything
// else leaves values in the model that this device did not send.
class TReadTally {
public:
    void Reset() { *this = {}; }
    void Note(int sentenceType, TAnswerResult result);
    bool Whole() const;

private:
    quint32 FGroups = 0;
    bool FFailed = false;
};

// The fields of a version answer.
struct TVersionAnswer {
    QString FirmwareVersion; // field 1
    QString DeviceName;      // field 2
    QString SerialNumber;    // field 3
    QByteArray Capabilities; // field 4 as text; evaluated only when exactly 4 characters long
};
TVersionAnswer ParseVersionAnswer(QByteArrayView line);
