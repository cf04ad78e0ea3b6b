/*
 * Gives the one logger instance, built on first use as a function-local static.
 */
#include "QTavrinOS/QTavrinLog.h"

namespace QTavrinOS {

QTavrinLog& QTavrinLog::get_instance()
{
    static QTavrinLog instance;
    return instance;
}

} // namespace QTavrinOS
