/*
 * Puts a platform named by argument or in QT_QPA_PLATFORM ahead of the wanted one.
 */
#include "platform_choice.h"

namespace platform_choice
{

QByteArray choose(const std::function<QByteArray(const char*)>& env, bool platformArgument,
                  const QByteArray& wanted)
{
    if (platformArgument || !env("QT_QPA_PLATFORM").isEmpty())
        return QByteArray();
    return wanted;
}

} // namespace platform_choice
