#include "delivery/code_text.h"

#include "delivery/code_page.h"

QString composeText(const DeliveryForm& form, const char* code)
{
    QString text = form.prefix;
    text += form.encoding == 0 ? code_page::decodeAnsi(code) : QString::fromUtf8(code);
    text += form.suffix;
    return text;
}
