#pragma once

#include "marc/MarcRecord.h"

#include <QString>

#include <vector>

// Every subfield of the generated records (MarcSamples) as field references, and their reading through
// the shared field cursor as the program's readers read a record: shared by bench_marc and the line
// dump of bench_marc_dump.
std::vector<QString> GeneratedSubfieldReferences();

// Reads every subfield of the references in the record, each reference from the start; how many values
// there were.
qint64 ReadEverySubfield(const MarcRecord& record, const std::vector<QString>& refs);
