#pragma once

#include <QList>

class QWidget;
class TMainForm;

// The main window's keyboard order, as the eye goes: the connection, the send box, the tabs and
// the controls of their pages (a row of a group before the next), then the view options.
QList<QWidget *> MainTabOrder(const TMainForm &form);
void ApplyMainTabOrder(TMainForm &form);
