#pragma once

#include "sim/KestrimoSim.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

// Random device states within what the device holds: every code of every list, text fields with
// blanks, quotes and the other characters a sentence field can carry, divisors 0..255, sentences
// of 1 to 10 characters, tables full, empty or in between. One seed gives one state.
class TRandomDevice {
public:
    explicit TRandomDevice(quint32 seed) : FRandom(seed) {}

    void Fill(KestrimoSim &sim)
    {
        SimConfig &c = sim.config();
        c.BaudIn1 = code(4);
        c.BaudIn2 = code(4);
        c.BaudIn3 = code(4);
        c.BaudIn4Out1 = code(4);
        c.BaudOut2 = code(5);
        c.PrioTimeout = code(5);
        for (QString &id : c.TalkerId)
            id = text(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), 0, 2);
        c.RouteOut1 = quint32(code(0xFF));
        c.RouteOut2 = quint32(code(0xFF));
        for (int i = 0; i < 4; ++i)
            c.ModeIn[size_t(i)] = code(i == 0 ? 6 : 5);
        // In SeaTalk mode input 1 runs at 4800, and the window keeps it so.
        if (c.ModeIn[0] == 6)
            c.BaudIn1 = 0;
        c.ModeOut1 = code(2);
        c.ModeOut2 = code(2);
        for (int &p : c.PrioIn)
            p = code(5);
        c.PrioN2K = code(5);
        c.Options = FRandom.generate();
        c.N2KOptions = FRandom.generate();
        for (int &f : c.DevFunc)
            f = code(33);
        for (int &d : c.DevInst)
            d = code(251);

        SimTables &t = sim.tables();
        t = SimTables();
        for (int i = rows(50); i > 0; --i) {
            // All eight bits of both masks: the grid keeps those it has no column for.
            const int in = code(0xFF);
            // A source address goes with the NMEA 2000 input only; the grid shows none without it.
            const int source = (in & 0x80) && code(3) > 0 ? code(251) : 255;
            t.Routing << QStringList{text(Chars, 1, 10), hex2(in), QString::number(code(255)), hex2(code(0xFF)),
                                     QString::number(source)};
        }
        for (int i = rows(30); i > 0; --i) {
            QStringList row{text(Chars, 1, 15)};
            for (int f = 1; f < 9; ++f)
                row << (f == 4 ? (code(1) ? QStringLiteral("R") : QString()) : text(Chars, 0, 15));
            // The row's store command "PZRTMB,C,X,..." is one line of at most 100 characters with
            // '$' and CR LF, which leaves 86 for the fields and their commas: the device can be
            // given no more than that.
            while (row.join(u',').size() > 86) {
                QString &longest = *std::max_element(row.begin(), row.end(),
                                                     [](const QString &a, const QString &b) { return a.size() < b.size(); });
                longest.chop(1 + code(int(longest.size()) / 2));
            }
            row << QStringLiteral("00");
            t.Modbus << row;
        }
        for (int i = rows(8); i > 0; --i)
            t.Mob << QStringList{code(2) ? text(QStringLiteral("0123456789"), 9, 9) : text(Chars, 9, 9), QString()};
    }

    // What a configuration file carries of a device, one line per part, for comparisons and for
    // the message of a failing seed.
    static QStringList Carried(const KestrimoSim &sim)
    {
        const SimConfig &c = sim.config();
        auto join = [](const auto &values) {
            QStringList out;
            for (const auto &v : values)
                out << QString::number(v);
            return out.join(u' ');
        };
        QStringList out;
        out << QStringLiteral("speeds %1 %2 %3 %4 %5, time-out %6")
                   .arg(c.BaudIn1).arg(c.BaudIn2).arg(c.BaudIn3).arg(c.BaudIn4Out1).arg(c.BaudOut2).arg(c.PrioTimeout);
        out << QStringLiteral("talker IDs [%1]").arg(QStringList(c.TalkerId.begin(), c.TalkerId.end()).join(u'|'));
        out << QStringLiteral("routes %1/%2 %3/%4").arg(c.RouteOut1, 0, 16).arg(c.ModeOut1).arg(c.RouteOut2, 0, 16).arg(c.ModeOut2);
        out << QStringLiteral("modes %1, priorities %2 %3").arg(join(c.ModeIn), join(c.PrioIn)).arg(c.PrioN2K);
        out << QStringLiteral("options %1 %2").arg(c.Options, 8, 16, QLatin1Char('0')).arg(c.N2KOptions, 8, 16, QLatin1Char('0'));
        out << QStringLiteral("functions %1, instances %2").arg(join(c.DevFunc), join(c.DevInst));
        const SimTables &t = sim.tables();
        for (const QStringList &r : t.Routing)
            out << QStringLiteral("FL [%1]").arg(r.join(u'|'));
        for (const QStringList &r : t.Modbus)
            out << QStringLiteral("MB [%1]").arg(r.mid(0, 9).join(u'|'));
        for (const QStringList &r : t.Mob)
            out << QStringLiteral("MOB [%1]").arg(r.value(0));
        return out;
    }

    // Blanks weigh more than the rest: they are what files get wrong.
    inline static const QString Chars = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789      \"\"''-./#()+=;:[]&%?<>@_");

private:
    int code(int last) { return int(FRandom.bounded(last + 1)); }
    // Empty, full or anything between, each about as often as the others.
    int rows(int capacity)
    {
        switch (code(3)) {
        case 0: return 0;
        case 1: return capacity;
        default: return 1 + code(capacity - 1);
        }
    }
    QString text(const QString &chars, int min, int max)
    {
        QString s;
        for (int n = min + code(max - min); n > 0; --n)
            s += chars.at(code(int(chars.size()) - 1));
        return s;
    }
    static QString hex2(int v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

    QRandomGenerator FRandom;
};
