// A fetch watch the test drives, in place of the platform's.
#pragma once

#include "way_in/fetch_watch.h"

// It can observe, and fetch() stands for the focused application
// fetching the paste.
class ManualFetchWatch : public FetchWatch
{
public:
    bool canObserve() const override { return true; }
    // holdChord: as where another program takes every new clipboard over; settleNow() ends it.
    bool settle() override
    {
        settling = holdChord;
        return !holdChord;
    }
    void settleNow()
    {
        if (settling) {
            settling = false;
            emit settled();
        }
    }
    void arm(const QString&) override
    {
        armed = true;
        seen = false;
    }
    void disarm() override { armed = settling = false; }
    bool sawText() const override { return seen; }
    void fetch()
    {
        if (armed) {
            armed = false;
            seen = true;
            emit fetched();
        }
    }
    // The application read the text, then dropped the paste.
    void breakOff()
    {
        if (armed) {
            armed = false;
            emit brokenOff();
        }
    }
    bool armed = false;
    bool seen = false;
    bool holdChord = false;
    bool settling = false;
};
