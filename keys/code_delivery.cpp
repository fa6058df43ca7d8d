/*
 * Joins prefix, decoded code and suffix into one text, then delivers it as a single paste followed
 * by the end keys.
 */
#include "code_delivery.h"

#include "code_page.h"
#include "key_injector.h"

#include <QClipboard>

QString composeText(const DeliveryForm& form, const char* code)
{
    QString text = form.prefix;
    text += form.encoding == 0 ? code_page::decodeAnsi(code) : QString::fromUtf8(code);
    text += form.suffix;
    return text;
}

void deliverCode(KeyInjector& injector, QClipboard& clipboard, const DeliveryForm& form, const char* code)
{
    // Set before the chord, because the application reads the clipboard on Ctrl+V.
    clipboard.setText(composeText(form, code), QClipboard::Clipboard);
    sendKeyChord(injector, vk::Control, vk::V);
    sendEndKey(injector, form.end1);
    sendEndKey(injector, form.end2);
}
