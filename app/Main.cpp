#include "ui/Application.h"
#include "ui/MainForm.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TMainForm mainForm;
    mainForm.CreateOtherWindows();
    mainForm.show();
    return app.exec();
}
