#pragma once

#include <QApplication>

// Qt does not let an exception cross its event loop: whatever escapes an event handler, timer or
// slot is caught here and shown to the user as the general error report.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Runs a slot body, sending any error it throws to the general error report instead of into
// Qt's signal machinery.
template <typename F> void Guarded(F &&f);

void ReportException(const std::exception &e);
void ReportUnknownException();

template <typename F> void Guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
}

// A slot that runs f through Guarded.
template <typename F> auto GuardedSlot(F f)
{
    return [f] { Guarded(f); };
}
