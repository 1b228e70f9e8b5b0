/*
 * Each call changes one process-wide locale or signal setting, independently of the others.
 */
#include "platform/Startup.h"

#include <clocale>
#include <csignal>

void FixNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

void IgnoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void IgnoreFileSizeLimitSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
