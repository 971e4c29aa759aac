#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What a received line's checksum says.
enum class TChecksum : quint8 { Right, Wrong, Missing };

// Why a line is malformed; None for a well-formed one. Ordered by how much a reason explains.
enum class TMalformed : quint8 {
    None,
    NoSentence,       // neither '$' nor '!' where the sentence should start
    TagWithoutEnd,    // a TAG block that is never closed
    TagChecksum,      // a TAG block whose own checksum is wrong
    Unprintable,      // a character outside printable ASCII
    TooLong,          // more than 82 characters, CR LF included, without the TAG block
    ChecksumField,    // something other than two hexadecimal digits after '*'
    FieldCount,       // a number of fields the sentence cannot have
};

struct TLineVerdict {
    TChecksum Checksum = TChecksum::Missing;
    TMalformed Malformed = TMalformed::None;
    quint8 Expected = 0; // the checksum of the line's characters
    quint8 Written = 0;  // the one after '*'
    quint8 BadChar = 0;  // the first unprintable character
    quint16 Fields = 0;  // data fields after the address
    bool Unreadable = false; // what follows '*' is no two hexadecimal digits

    bool BadChecksum() const { return Checksum == TChecksum::Wrong; }
    bool IsMalformed() const { return Malformed != TMalformed::None; }
    bool Good() const { return !BadChecksum() && !IsMalformed(); }
    // "checksum wrong: *3A written, *3B expected", "malformed: 15 fields, GGA has 14", "" for a good line.
    QString Text(QByteArrayView line = {}) const;
};

// Checks one line as received: TAG blocks, sentence, optional "*hh", CR LF or not. Cheap enough
// for every line at the line rate: one pass, no allocation.
TLineVerdict CheckLine(QByteArrayView line);

// The line without its leading TAG blocks, each ending at its first closing '\'; empty when one
// has no end. A '\' further on belongs to the sentence.
QByteArrayView SentenceOf(QByteArrayView line);
