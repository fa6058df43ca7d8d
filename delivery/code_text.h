// The text a scanned code becomes: the form's prefix, the code decoded, the form's suffix.
#pragma once

#include <QString>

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
