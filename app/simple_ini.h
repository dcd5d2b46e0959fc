#pragma once
// SimpleIni as the program uses it: narrow UTF-8 text only. Debian's header keeps its template
// bodies behind SI_IMPLEMENTATION and its generic wide conversion needs a header it does not
// ship; the narrow class needs neither, so it is used header-only without conversion.

#ifndef SI_NO_CONVERSION
#define SI_NO_CONVERSION
#endif
#ifndef SI_IMPLEMENTATION
#define SI_IMPLEMENTATION
#endif
#include <SimpleIni.h>
