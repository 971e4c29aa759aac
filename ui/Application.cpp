#include "ui/Application.h"

#include "core/VersionCheck.h"
#include "ui/UiServices.h"

#include <QIcon>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("QVL-Config-3"));
    setApplicationDisplayName(QStringLiteral("QVL-Config-3"));
    setApplicationVersion(GetProgramVersion());
    // The same images as the desktop's menu entry. Wayland matches the window to that entry by
    // the desktop file name, X11 desktops by the class name (StartupWMClass there).
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/com.trevandel.qvlconfig3.png")
                         .arg(size),
                     QSize(size, size));
    }
    setWindowIcon(icon);
    setDesktopFileName(QStringLiteral("com.trevandel.qvlconfig3"));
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
