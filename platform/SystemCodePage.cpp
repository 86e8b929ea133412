/*
 * Returns the fixed code page that the header gives for UTF-8 file names.
 */
#include "platform/SystemCodePage.h"

int SystemCodePage()
{
    return 65001;
}
