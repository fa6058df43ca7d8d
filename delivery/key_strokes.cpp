/*
 * Turns key codes and end-key indices into paired presses and releases on the injector, so no key
 * is left down.
 */
#include "delivery/key_strokes.h"

#include "delivery/end_keys.h"
#include "way_in/key_injector.h"

void sendKey(KeyInjector& injector, int vk)
{
    injector.press(vk);
    injector.release(vk);
}

void sendEndKey(KeyInjector& injector, int index)
{
    // Index 0 is in the table, but its key is 0.
    if (const end_keys::EndKey* key = end_keys::byIndex(index); key && key->virtualKey)
        sendKey(injector, key->virtualKey);
}

void sendKeyChord(KeyInjector& injector, int modifier, int key)
{
    injector.press(modifier);
    injector.press(key);
    injector.release(key);
    injector.release(modifier);
}
