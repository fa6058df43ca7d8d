#include "delivery/key_strokes.h"

#include "way_in/key_injector.h"

void sendKey(KeyInjector& injector, int vk)
{
    injector.press(vk);
    injector.release(vk);
}

void sendEndKey(KeyInjector& injector, int index)
{
    static const int keys[] = {0, vk::Enter, vk::Tab, vk::Up, vk::Down, vk::Left, vk::Right};
    if (index >= 1 && index <= 6)
        sendKey(injector, keys[index]);
}

void sendKeyChord(KeyInjector& injector, int modifier, int key)
{
    injector.press(modifier);
    injector.press(key);
    injector.release(key);
    injector.release(modifier);
}
