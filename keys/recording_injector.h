// Records the key events it is asked for instead of sending them; used by the tests.
#pragma once

#include "key_injector.h"

#include <vector>

class RecordingInjector : public KeyInjector
{
public:
    struct Event {
        int vk;
        bool down;
        bool operator==(const Event& o) const { return vk == o.vk && down == o.down; }
    };

    bool canSendKeys() const override { return true; }
    void press(int virtualKey) override { events.push_back({virtualKey, true}); }
    void release(int virtualKey) override { events.push_back({virtualKey, false}); }

    std::vector<Event> events;
};
