// The command line, read before any display is opened: --help and --version need none.
#pragma once

#include <QString>

namespace command_line
{

struct Outcome {
    bool run = true; // false: end at once with `exitCode`
    int exitCode = 0;
    QString out;           // for standard output
    QString err;           // for standard error
    bool diagnose = false; // print how keys would get in, and end
    bool tryCode = false;  // print what this code would become, and end
    QString code;
    QString window;           // the window class a tried code goes into
    bool tray = false;        // start hidden in the tray
    int autostart = -1;       // 1 on, 0 off: write or remove the autostart entry, and end
    bool findScanner = false; // wait for a code scanned with a keyboard-mode scanner, say which it is
};

// Options of Qt's own (-platform, -display, -style and the like) are let through to it.
Outcome parse(int argc, char** argv);

} // namespace command_line
