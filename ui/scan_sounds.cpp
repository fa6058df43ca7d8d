/*
 * Plays one desktop event sound per finished code through a libcanberra context that lives as long
 * as the object, and reports the outcome of each attempt in a signal.
 */
#include "ui/scan_sounds.h"

#include <canberra.h>

const char* ScanSounds::eventFor(Scan::Result result)
{
    return result == Scan::Result::Delivered ? "complete" : "dialog-warning";
}

ScanSounds::ScanSounds(QObject* parent) : QObject(parent)
{
    // Without a context the object still works: play() skips the sound and emits played() with
    // CA_ERROR_STATE.
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        return;
    }
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Fyro", CA_PROP_APPLICATION_ID,
                            "org.fyro.Fyro", CA_PROP_APPLICATION_ICON_NAME, "fyro", nullptr);
}

ScanSounds::~ScanSounds()
{
    if (m_context)
        ca_context_destroy(m_context);
}

void ScanSounds::play(const Scan& scan)
{
    const char* id = eventFor(scan.result);
    // Each code's sound replaces the last one's, so a burst of codes is no pile of sounds.
    int result = CA_ERROR_STATE;
    if (m_context) {
        // Cancel and play share the id 1, which is how the sound before is found and stopped. The
        // property list has to end with a null pointer.
        ca_context_cancel(m_context, 1);
        result = ca_context_play(m_context, 1, CA_PROP_EVENT_ID, id, CA_PROP_EVENT_DESCRIPTION,
                                 scan.result == Scan::Result::Delivered ? "A code was delivered"
                                                                        : "A code was not delivered",
                                 nullptr);
    }
    emit played(QString::fromLatin1(id), result);
}
