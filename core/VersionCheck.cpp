#include "core/VersionCheck.h"

namespace {

// Leading blanks, then decimal digits up to the first non-digit; no digits gives 0.
quint32 numberAt(const QString &text, qsizetype pos)
{
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    // A number too large for 32 bits counts as the largest one, never as what wraps around.
    quint64 value = 0;
    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
        value = qMin<quint64>(value * 10 + quint64(text[pos].unicode() - '0'), 0xFFFFFFFFull);
        ++pos;
    }
    return quint32(value);
}

} // namespace

QString GetProgramVersion()
{
#if defined(QVL_VERSION_MAJOR) && defined(QVL_VERSION_MINOR) && defined(QVL_VERSION_PATCH)
    return QString::asprintf("%d.%d.%d", QVL_VERSION_MAJOR, QVL_VERSION_MINOR, QVL_VERSION_PATCH);
#else
    return {};
#endif
}

TVersion ParseVersion(const QString &text)
{
    TVersion v;
    const qsizetype dot1 = text.indexOf(QLatin1Char('.'));
    if (dot1 < 0)
        return v;
    v.Major = numberAt(text, 0);
    v.Minor = numberAt(text, dot1 + 1);
    const qsizetype dot2 = text.indexOf(QLatin1Char('.'), dot1 + 1);
    v.Build = dot2 >= 0 ? numberAt(text, dot2 + 1) : 0;
    return v;
}

bool FirmwareSupported(const TVersion &version)
{
    return version.Major > 2 || (version.Major == 2 && version.Minor >= 4);
}
