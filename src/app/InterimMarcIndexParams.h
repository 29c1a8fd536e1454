#pragma once

// Stands in for the MARC engine's loader of the index parameters until the engine is part of the
// program: it reads the same tables with the same statements and fails where the loader fails (a
// failed select; a stopword table of fewer than three rows, which is written to the log). It keeps
// nothing, as nothing in the program reads the parameters yet.
short LoadInterimMarcIndexParams();
