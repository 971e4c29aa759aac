#pragma once

#include "RecordingUi.h"
#include "TestEnv.h"
#include "XPortSimThread.h"

#include "ui/MainForm.h"

#include <QLineEdit>

// A main window with its tool windows beside the simulated network module on loopback; no real
// adapter enters (the search goes to the module's loopback address only).
struct TXPortRig {
    TIsolatedSettings settings;
    TXPortSimThread module;
    TRecordingUi ui;
    TMainForm form{&ui};
    TXPortRig()
    {
        form.CreateOtherWindows();
        TXPort::DefaultOptions().Adapters = [] { return QList<TAdapter>{}; };
        form.Connection->edtMuxIP->setText(QStringLiteral("127.0.0.1"));
    }
    int setupReads() { return module.Get<int>([](SimXPort &s) { return s.SetupReads; }); }
};
