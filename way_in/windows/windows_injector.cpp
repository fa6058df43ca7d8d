/*
 * Narrows the virtual key to a byte for keybd_event, leaving the scan code zero.
 */
#include "windows_injector.h"

#include <windows.h>

void WindowsInjector::press(int virtualKey)
{
    keybd_event(static_cast<BYTE>(virtualKey), 0, 0, 0);
}

void WindowsInjector::release(int virtualKey)
{
    keybd_event(static_cast<BYTE>(virtualKey), 0, KEYEVENTF_KEYUP, 0);
}
