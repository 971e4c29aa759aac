/*
 * Splits a 64-bit NAME into its bit fields and turns the codes among them into text. The names
 * come from tab-separated resource tables, each loaded once at its first lookup and then kept for
 * the run. DescribeN2KName joins both halves: it decodes the number, then looks up manufacturer
 * and function.
 */
#include "core/N2KName.h"

#include "core/ConfigSentences.h"

#include <QFile>
#include <QHash>

namespace {

// Reads one of the tab-separated code tables from the resources: the last field is the name, the
// ones before it the codes, packed into one key.
QHash<quint32, QString> loadTable(const QString &path, int codeFields)
{
    QHash<quint32, QString> table;
    QFile f(path);
    // A table that cannot be opened stays empty, and its codes then show as numbers.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'\t');
        // Trimming also removes a trailing tab, so a row without a name comes up one field short
        // and is skipped.
        if (parts.size() != codeFields + 1)
            continue;
        quint32 key = 0;
        bool ok = true;
        // Class 25 with function 130 gives 25 * 256 + 130 = 6530. With two codes the second must
        // stay below 256 or it would run into the first; a single code may be larger. For a
        // repeated key the last row wins.
        for (int i = 0; i < codeFields && ok; ++i)
            key = (key << 8) | parts[i].toUInt(&ok);
        if (ok)
            table.insert(key, parts.last());
    }
    return table;
}

const QHash<quint32, QString> &manufacturers()
{
    static const QHash<quint32, QString> t = loadTable(QStringLiteral(":/n2k/n2k-manufacturers.tsv"), 1);
    return t;
}

const QHash<quint32, QString> &classes()
{
    static const QHash<quint32, QString> t = loadTable(QStringLiteral(":/n2k/n2k-device-classes.tsv"), 1);
    return t;
}

const QHash<quint32, QString> &functions()
{
    static const QHash<quint32, QString> t = loadTable(QStringLiteral(":/n2k/n2k-device-functions.tsv"), 2);
    return t;
}

// The key and the number shown differ for functions: the key 6530 is looked up, but an unlisted
// function shows as 130.
QString lookup(const QHash<quint32, QString> &table, quint32 key, quint32 shown)
{
    const auto it = table.constFind(key);
    return it != table.constEnd() ? *it : QString::number(shown);
}

} // namespace

TN2KName DecodeN2KName(quint64 name)
{
    TN2KName n;
    n.UniqueNumber = quint32(name & 0x1FFFFF);
    n.ManufacturerCode = quint16((name >> 21) & 0x7FF);
    n.DeviceInstance = quint8((name >> 32) & 0xFF);
    n.DeviceFunction = quint8((name >> 40) & 0xFF);
    // Starts at 49 because bit 48 belongs to none of the fields.
    n.DeviceClass = quint8((name >> 49) & 0x7F);
    n.SystemInstance = quint8((name >> 56) & 0x0F);
    n.IndustryGroup = quint8((name >> 60) & 0x07);
    n.ArbitraryAddressCapable = (name >> 63) & 1;
    return n;
}

bool ReadN2KName(QByteArrayView field, quint64 &name)
{
    // Sixteen hex digits: two 32-bit halves, high half first.
    quint32 high = 0, low = 0;
    // The length test comes first, since first(8) and sliced(8) need that many characters. On
    // failure name keeps its old value.
    if (field.size() != 16 || !ReadHex(field.first(8), high) || !ReadHex(field.sliced(8), low))
        return false;
    name = (quint64(high) << 32) | low;
    return true;
}

QString N2KManufacturerName(quint16 code) { return lookup(manufacturers(), code, code); }

QString N2KDeviceClassName(quint8 deviceClass) { return lookup(classes(), deviceClass, deviceClass); }

QString N2KDeviceFunctionName(quint8 deviceClass, quint8 function)
{
    return lookup(functions(), (quint32(deviceClass) << 8) | function, function);
}

QString DescribeN2KName(quint64 name)
{
    if (name == 0)
        return {};
    const TN2KName n = DecodeN2KName(name);
    return QStringLiteral("%1 %2, instance %3")
        .arg(N2KManufacturerName(n.ManufacturerCode), N2KDeviceFunctionName(n.DeviceClass, n.DeviceFunction))
        .arg(n.DeviceInstance);
}
