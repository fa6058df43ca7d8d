// What is known of the window that has the keyboard focus, for choosing how to deliver there.
#pragma once

#include <QStringList>

class FocusProbe
{
public:
    virtual ~FocusProbe() = default;
    // The focused application's window class names (instance and class), empty when unknown.
    virtual QStringList focusedWindowClass() const { return {}; }
    // The class names (or application ids) of the windows open now, each once; empty when the
    // desktop does not list its windows.
    virtual QStringList openWindows() const { return {}; }
};
