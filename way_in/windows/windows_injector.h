// Sends keys with the Windows keyboard-input call, one call per press or release.
#pragma once

#include "way_in/key_injector.h"

class WindowsInjector : public KeyInjector
{
public:
    bool canSendKeys() const override { return true; }
    void press(int virtualKey) override;
    void release(int virtualKey) override;
};
