#include "quit_on_signal.h"
#include "ui/dialog.h"

#include <QApplication>
#include <QIcon>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/logo/pic/f.png")));
    quitOnTerminationSignals();
    int code = 0;
    {
        // Destroyed before the application object: its destructor saves the settings.
        Dialog dialog;
        dialog.show();
        code = app.exec();
    }
    return code;
}
