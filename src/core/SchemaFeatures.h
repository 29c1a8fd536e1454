#pragma once

// What the schema offers, found at every connect by the probes of LibDb: plain state, which the MARC
// engine reads without a database.
extern bool gUnicodeMarc; // MARC data columns are wide
extern bool gMarcSummary; // the MARC header tables have summary columns
extern short gIdxContLen; // length of an index term, 30 or 60
extern bool gClassGroup; // class groups exist
