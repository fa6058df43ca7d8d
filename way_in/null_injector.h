// Stands in where no backend can send keys (a native Wayland session, the offscreen platform).
#pragma once

#include "way_in/key_injector.h"

class NullInjector : public KeyInjector
{
public:
    bool canSendKeys() const override { return false; }
    void press(int) override {}
    void release(int) override {}
};
