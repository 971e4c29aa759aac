#pragma once

#include "core/SerialPortNames.h"

#include <QHash>
#include <QStringList>

class QComboBox;

// Appends the serial ports to the port list. Each item's text stays the port name (what is opened
// and saved); the drop-down shows what the system knows about the port beside it, and the closed
// list's tool tip says it for the chosen port.
void AddSerialPorts(QComboBox *list, const QStringList &names,
                    const QHash<QString, TSerialPortFacts> &facts = SerialPortFactsByName());

// The role of an item's description in the list's model.
inline constexpr int PortDescriptionRole = Qt::UserRole + 40;
