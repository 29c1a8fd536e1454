/*
 * Starting values of the schema flags, in force until a connect's probes set them.
 */
#include "core/SchemaFeatures.h"

bool gUnicodeMarc = false;
bool gMarcSummary = false;
short gIdxContLen = 30;
bool gClassGroup = false;
