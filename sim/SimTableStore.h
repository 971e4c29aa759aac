#pragma once

#include "sim/SimState.h"

#include <QByteArray>

// The device side of the table stores: "PZRTFL,C,...", "PZRTMB,C,...", "PZRTMOB,C,..." with
// DELETE or one row. Returns true when the line was such a command and the tables changed.
// A full table ignores further rows, as the device has no room for them.
bool ApplyTableCommand(const QByteArray &line, int type, SimTables &tables);
