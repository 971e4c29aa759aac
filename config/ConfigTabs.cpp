// The configuration tabs of the main window.
#include "core/MainForm.h"

#include <QLabel>
#include <QLineEdit>

void TMainForm::CreateConfigTabs() {}

QList<QWidget *> TMainForm::ConfigGroups() const
{
    // The list holds the form's own tab pointers, in this fixed order.
    return {tabRouting, tabModbus, tabMobAlarm, tabN2K};
}

// Empty, so a loop over it does nothing.
QList<QLineEdit *> TMainForm::TalkerIdEdits() const { return {}; }

QList<QLabel *> TMainForm::SourceAddressLabels() const { return {}; }
