// The reader thread asks to be scheduled ahead of ordinary work, so that on a busy machine it
// still wakes within the silence that ends a code: two codes would otherwise be read as one.
// Real-time first (directly, where the limits allow; else through RealtimeKit, as audio
// programs do), then a raised priority, else as it is. Never needs root.
#pragma once

#include <QString>

struct ReaderPriority {
    enum Level { Ordinary, Raised, RealTime } level = Ordinary;
    bool throughRealtimeKit = false;
    int value = 0; // the real-time priority, or the nice level
};

// For the calling thread, once, at its start; a thread it starts does not inherit it.
ReaderPriority raiseCallingThread();

// One line for --diagnose, e.g. "real-time (priority 5, through RealtimeKit)".
QString describe(const ReaderPriority& priority);

// What a reader thread started now gets, tried on a thread of its own.
ReaderPriority tryReaderPriority();
