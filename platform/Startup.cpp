#include "platform/Startup.h"

#include <clocale>

void FixNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}
