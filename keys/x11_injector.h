// Sends keys through the XTest extension of the X server.
#pragma once

#include "key_injector.h"

#include <memory>

class X11Injector : public KeyInjector
{
public:
    // Null when the display cannot be opened or has no XTest.
    static std::unique_ptr<X11Injector> create();
    ~X11Injector() override;

    bool canSendKeys() const override { return true; }
    void press(int virtualKey) override;
    void release(int virtualKey) override;

private:
    explicit X11Injector(void* display);
    void send(int virtualKey, bool down);

    void* m_display; // Display*, kept opaque so X11's macros stay out of every includer
};
