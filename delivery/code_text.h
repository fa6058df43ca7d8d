// The text a scanned code becomes: its bytes decoded, cleaned by the rules of code_content for
// the way it goes in, and wrapped in the form's prefix and suffix.
#pragma once

#include "delivery/code_content.h"
#include "delivery/code_rules.h"

#include <QList>
#include <QString>

#include <optional>

// The form's values, read afresh when each delivery starts.
struct DeliveryForm {
    QString prefix;
    QString suffix;
    int encoding = 0; // 0 the local 8-bit code page, anything else UTF-8
    int end1 = 0;     // end-key indices, 0 for none
    int end2 = 0;
};

// Values that stand in for the form's where they are set: a profile's, a reader's.
struct FormOverrides {
    std::optional<int> encoding;
    std::optional<QString> prefix;
    std::optional<QString> suffix;
    std::optional<int> end1; // end-key indices
    std::optional<int> end2;

    // The form's values with these in their place.
    DeliveryForm applied(DeliveryForm form) const;
};

// The `len` bytes of a code as text, decoded as the form says. NUL bytes are left out: no code
// page uses a zero byte inside a character, and a field cannot hold one.
QString decodeCode(const char* bytes, int len, int encoding);

struct CodeDelivery {
    QString text;     // prefix, the cleaned code, suffix
    QList<int> ends;  // end-key indices, in order: the code's own Enter first, then the form's
    unsigned changes; // code_content::Change bits
    bool nothing;     // the code is empty once cleaned, or a rule left it out: nothing is delivered
    QString code;     // the code after the cleaning and the user's rules, without prefix and suffix
    QString leftOut;  // the user's rule that left it out, as written; empty when none did
};

// The cleaning for the way in comes first, then the user's rules, then prefix and suffix.
CodeDelivery composeDelivery(const DeliveryForm& form, const QString& code, code_content::Target target,
                             const code_content::Rules& rules, const code_rules::RuleSet& userRules = {});
