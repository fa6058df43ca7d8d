// The floor of one paste: the clipboard already holds the text, and Ctrl+V is sent at once.
// Reads one text a line from standard input; for each it takes the clipboard, gives the server a
// moment, then sends Ctrl+V through XTest and prints the moment it did (microseconds on the
// monotonic clock), so the benchmark can set it against the target's stamp.
#include <QApplication>
#include <QClipboard>
#include <QSocketNotifier>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const KeyCode control = XKeysymToKeycode(d, XK_Control_L), v = XKeysymToKeycode(d, XK_v);
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const QString text = QString::fromUtf8(pending.data(), int(end));
            pending.erase(0, end + 1);
            QGuiApplication::clipboard()->setText(text);
            QTimer::singleShot(30, [&, d, control, v] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                for (auto [code, down] : {std::pair{control, True}, {v, True}, {v, False}, {control, False}})
                    XTestFakeKeyEvent(d, code, down, CurrentTime);
                XFlush(d);
                printf("%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
                fflush(stdout);
            });
        }
    });
    const int code = app.exec();
    XCloseDisplay(d);
    return code;
}
