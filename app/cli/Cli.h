#pragma once

#include <QStringList>
#include <QTextStream>

// qvl-cli as a function: arguments as main() gets them (the program name first), results to out,
// progress and messages to err. Returns the exit status. Needs a QCoreApplication.
int RunQvlCli(const QStringList &arguments, QTextStream &out, QTextStream &err);
