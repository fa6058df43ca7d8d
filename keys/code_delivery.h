// Turning one code into text and typing it into the focused application.
#pragma once

#include <QString>

class KeyInjector;
class QClipboard;

// The form's values, read afresh when each delivery starts.
struct DeliveryForm {
    QString prefix;
    QString suffix;
    int encoding = 0; // 0 the local 8-bit code page, anything else UTF-8
    int end1 = 0;     // end-key indices, 0 for none
    int end2 = 0;
};

// Prefix + the code up to its first NUL, decoded as the form asks + suffix.
QString composeText(const DeliveryForm& form, const char* code);

// Puts the text on the clipboard, pastes it with Ctrl+V and sends the two end keys, in that
// order and without a pause. The block is not released here.
void deliverCode(KeyInjector& injector, QClipboard& clipboard, const DeliveryForm& form, const char* code);
