#pragma once

#include "marc/MarcRecord.h"

#include <QStringView>

#include <vector>

// Editing a record in memory: the directory, the data part and the leader's record length (positions
// 1-5) and base address (13-17) are kept consistent, so the record can be saved or written at once.
// Positions and lengths count GBK bytes in both storage modes.
//
// The editors work on a record whose fields lie in the data part in directory order, one after the
// other, followed by the record terminator. A record that is not laid out so (an unordered directory
// read from a file, bytes no field covers, no terminator) is first rewritten in that layout; nothing
// a field holds is lost.

// A field holding a character GBK lacks (emoji, Hangul, "ö" ...) is refused in plain storage: it is
// reported, naming the field and the character, and the record stays as it was (-1). Wide storage
// keeps every character.

// Appends a field after the last one.
short AddMarcField(MarcRecord& record, const MarcField& field);
// Appends the fields after the last one, in their order, laying the record out once (a record taking
// many fields at a time: the holdings of an export). All or none: when one is refused, none is added.
short AddMarcFields(MarcRecord& record, const std::vector<MarcField>& fields);
// Replaces the field at directory index i; -1 and no change when there is no such entry.
short ReplaceMarcField(MarcRecord& record, int index, const MarcField& field);
// Removes every field with the tag.
short DeleteMarcField(MarcRecord& record, QStringView tag);
// Removes the fields at the directory indexes given (any order; an index with no entry is passed over).
short DeleteMarcFieldsAt(MarcRecord& record, const std::vector<int>& indexes);
// Orders the fields by tag (code-unit order), fields with the same tag keeping their order.
short SortMarcFields(MarcRecord& record);
// Moves the first 001 field to the front (nothing changes when it already is).
short MoveField001First(MarcRecord& record);
// The record's 001 fields give way to one holding value, first in the directory: the record that
// deleting them, adding the new one and moving it first make, laid out once instead of twice.
short ReplaceField001(MarcRecord& record, const QString& value);
