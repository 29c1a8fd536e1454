#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QString>

// The reader types as stored (reader_type): the list's reading, one type's, and the writes of the list
// and of the dialog. Every reading names the same columns in this order: code, name, the four limits,
// remark, code_use_flag, chk_validity_period, redr_attr_1 .. redr_attr_3.

// Every reader type by code, as stored: codes with their blanks address the rows. 0, or -1 with the
// error record filled.
short LoadReaderTypes(ResultShape& types);
// The reader type of the code as typed (found false when there is none). 0, or -1 with the error
// record filled.
short LoadReaderType(const QString& code, LoadedRow& type);

// The dialog's save: the call of insert_reader_type or XT_reader_type, decided under the lock of the
// write so that another workstation's save cannot come between. A change needs the row it read still
// stored (a reader type deleted meanwhile is told as such, *gone, not as a failed statement); a new
// reader type a code no row holds (refused with duplicate; the table's key stays the last guard).
struct ReaderTypeSave
{
    bool isNew = false;
    QString code; // a new type's, trimmed
    WriteRefusal duplicate;
    LoadedRow loaded; // the type a change read
    QString call;
};
GuardedWrite SaveReaderType(const ReaderTypeSave& save, bool* gone);

// Deletes reader type i of the list as read, addressed by its code as stored ("3 " is not "3"), only
// while it is as read. No check is made whether readers or rules still use the type: only the
// database's own constraints refuse.
GuardedWrite DeleteReaderType(const ResultShape& types, int i);
