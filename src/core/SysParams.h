#pragma once

#include "core/ResultShape.h"

#include <QString>
#include <QVariant>

// System parameters, run-time information and the right check.

// A system parameter from the cache loaded at start-up, converted by its code:
//   3, 4, 7        "0" false, "1" true, anything else the text
//   5, 6, 8, 9, 10, 12  the number the text begins with (a double)
//   11             true only for "1"
//   14             the text before the first comma; 142 the second comma-separated field of 14
//   20             the call-number separator: empty gives a blank, "_" stands for a blank
//   22             without leading and trailing blanks
//   28             without leading and trailing blanks; empty gives the number -1
//   29             trimmed; true only for "1"
//   other codes    the stored text
// Codes are compared as numbers ("007" is parameter 7); a missing parameter is an empty value.
QVariant GetSysPara(int code);

// Run-time information by selector: 0 the server's date and time, 1 its date, 2 its time, 7 its
// year (each asked of the server anew); 3 the workstation's location, 4 the operator, 5 the
// operator's stored password; 8 true (the log is written); 10 to 20 the program folders (10
// program, 11 BIN, 12 DOC, 13 TMP, 14 CFG, 15 LOG, 16 DAT, 17 to 20 CFG/BM/BaseParam, CardParam,
// Template, Z3950). Any other selector gives an empty text.
QVariant GetSysInfo(int selector);

// The server's date and time, "yyyy-mm-dd hh:mm:ss" (SYS_GetServerDate); a failure is reported
// and gives an empty text.
QString GetServerDate();

// Whether an operator with these rights (column 0: the right codes) holds the right code; ROOT
// holds every right.
bool HoldsRight(const QString& operatorId, const ResultShape& rights, const QString& code);

// Whether the logged-in operator holds the right code; kind 0 checks the operator's rights, the
// only kind there is. A refusal shows ECM504 when show is true.
bool CheckRight(const QString& code, short kind = 0, bool show = true);
