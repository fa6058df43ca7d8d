#include "quit_on_signal.h"
#include "ui/dialog.h"

#include <QApplication>
#include <QIcon>
#include <memory>

int main(int argc, char** argv)
{
    // Fyro draws nothing with OpenGL, yet Qt's X11 platform would load the GL stack (a software
    // one where there is no driver: most of the start-up time and memory). A value the user set
    // is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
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
