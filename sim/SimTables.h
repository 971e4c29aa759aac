#pragma once

#include "sim/SimState.h"

#include <QByteArray>
#include <QByteArrayView>

// The device side of the three tables: "DELETE" and the row commands, and the Modbus query.
namespace SimTableCommands {

// Capacities of the device; rows beyond them are dropped.
inline constexpr int RoutingRows = 50;
inline constexpr int ModbusRows = 30;
inline constexpr int MobRows = 8;

// Applies one "PZRTFL,C,...", "PZRTMB,C,..." or "PZRTMOB,C,..." command (type as GetSentenceType
// gives it); false when the command is malformed or the table is full.
bool Apply(SimTables &tables, int type, QByteArrayView line);

// The status code the simulated Modbus master reports for a row (record fields 1..9): "00" for
// slave 1..247 with a register address, "FF" (no response) for slave 99, "02" (illegal data
// address) for a register above 49999, "FC" for a slave address the bus cannot have.
QString ModbusStatus(const QStringList &record);

// The answer to the query "PZRTMB": one report per row, then "PZRTRDY".
QByteArray ModbusReadBack(const SimTables &tables);

// A few rows of every table, for a user trying the program without a device.
SimTables DemoTables();
// Rows with more than the program's tables carry: a sentence of eleven characters, an input
// mask above FF and a transducer ID of sixteen characters; appended to tables.
void AddOversizedRows(SimTables &tables);

} // namespace SimTableCommands
