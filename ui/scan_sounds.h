// A desktop event sound for each finished code, where [feedback] sound=1 asks for it: the
// desktop's own sound theme through libcanberra ("complete" for a code delivered,
// "dialog-warning" for one left out or not delivered). Plays without waiting; a desktop without
// sound simply stays silent.
#pragma once

#include "delivery/scan.h"

#include <QObject>

struct ca_context;

class ScanSounds : public QObject
{
    Q_OBJECT
public:
    // The event sound for a code that ended so.
    static const char* eventFor(Scan::Result result);

    explicit ScanSounds(QObject* parent = nullptr);
    ~ScanSounds() override;
    void play(const Scan& scan);

signals:
    // What was asked of the sound system, and its answer (0 when it plays).
    void played(const QString& eventId, int result);

private:
    ca_context* m_context = nullptr;
};
