// Link-only stand-ins for reading and writing the selection's text attributes until their own
// file lands: no selection is ever found and nothing is written.
#include "text/TextAttrSelection.h"

int GetSelectionTextAttributes(CViewServices*, char* text, CTextAttr&, int bufferSize)
{
    if (text && bufferSize > 0)
        text[0] = 0;
    return 0;
}

int ApplyTextAttributes(CViewServices*, const CTextAttr&, uint32_t)
{
    return 0;
}
