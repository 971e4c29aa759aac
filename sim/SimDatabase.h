#pragma once

#include <QByteArray>

// The device's answer to "PZRTDB": one report per entry of its navigation database, then the
// report with an empty name that ends the list. Entries of source 0x80 are internal ones.
QByteArray SimDatabaseAnswer();
