#pragma once

#include "marc/MarcRecord.h"

// Index rows of stored records: one row per index term in the index table of the record's family,
// each written by the family's index-row procedure.

// Writes every index term of the record (stopwords filtered for every MARC type) inside the caller's
// transaction, the rows as one unit. 0 written; -1 when the database refused a row: none of the rows
// stays, the error record is filled and nothing reported; the caller rolls the record back.
short InsertMarcIndex(const MarcRecord& record);

// Re-indexes one stored record in a transaction of its own: deletes its index rows, writes its terms
// afresh (stopwords filtered only for the bibliographic types) and rewrites its summary columns.
// 0 done and committed; -1 failed and rolled back, the record keeping its former rows. A failed
// summary is reported by the summary; a refused delete or row leaves the error record filled. A record
// that did not load (no number or no stored text) changes nothing and is reported.
short RebuildMarcIndex(const MarcRecord& record);
