// Records the key events and the text it is asked for instead of sending them; used by the tests.
#pragma once

#include "way_in/key_injector.h"

#include <QString>
#include <algorithm>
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

    bool canType() const override { return typing; }
    size_t typeText(const std::u32string& text) override
    {
        const size_t n = chunk > 0 ? std::min(text.size(), size_t(chunk)) : text.size();
        typed += QString::fromStdU32String(text.substr(0, n));
        events.push_back({kTyped, true});
        return n;
    }
    int typeableInMs() const override { return 5; }

    // Stands in the event list for one piece of typed text.
    static constexpr int kTyped = -1;
    bool typing = true;
    int chunk = 0; // typed at most this many units at a time, when above 0
    QString typed;
    std::vector<Event> events;
};
