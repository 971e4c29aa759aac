// Bringing the main window in line with port, connection, command state, capabilities and model.
#include "core/MainForm.h"

void TMainForm::UpdateWindow()
{
    UpdatingControls = true;
    ApplyPortChoiceLayout();
    if (!ChannelOpen()) {
        ApplyConnectionFace();
        return; // the flag stays raised: no editor acts while no device is connected
    }
    ApplyConnectionFace();
    UpdatingControls = false;
}
