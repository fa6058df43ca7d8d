// fyro --try CODE [--window CLASS]: what a code would become with the fyro.ini of the current
// directory, printed without a display; and the rules and profiles in force, for --diagnose.
#pragma once

#include <QString>

namespace try_code
{

struct Result {
    int exitCode = 0; // 2 when a rule or profile cannot be read
    QString out;
    QString err;
};

Result run(const QString& code, const QString& windowClass);

// "rules:" and "profiles:" lines for --diagnose.
QString inForce();

} // namespace try_code
