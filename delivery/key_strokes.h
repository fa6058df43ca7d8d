// Key strokes built on a way in's press and release, written once for every platform.
#pragma once

class KeyInjector;

void sendKey(KeyInjector& injector, int vk);
// Index of an end-key list: 1 Enter, 2 Tab, 3 Up, 4 Down, 5 Left, 6 Right; anything else sends nothing.
void sendEndKey(KeyInjector& injector, int index);
// Modifier down, key down, key up, modifier up.
void sendKeyChord(KeyInjector& injector, int modifier, int key);
