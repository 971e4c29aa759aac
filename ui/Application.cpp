#include "ui/Application.h"

#include "ui/UiServices.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("QVL-Config-3"));
    setApplicationDisplayName(QStringLiteral("QVL-Config-3"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ReportException(e);
    } catch (...) {
        ReportUnknownException();
    }
    return false;
}

void ReportException(const std::exception &e) { ShowGeneralError(QString::fromUtf8(e.what())); }

void ReportUnknownException() { ShowGeneralError(QStringLiteral("Unknown error")); }
