#pragma once

#include "core/CodeAndName.h"

#include <QList>
#include <QString>

// The short code lists that windows offer in a drop-down: each code with its name, ordered by code.
// Each reading fills the list only when it succeeded; 0, or -1 with the error record filled.

// Every classification scheme (in use or not), as a select reads text: trailing blanks cut, NULL as "".
short LoadClassSchemes(QList<CodeAndName>& schemes);
// Every document type (in use or not), as a select reads text.
short LoadDocTypes(QList<CodeAndName>& types);
// The countries in use, as a select reads text.
short LoadCountriesInUse(QList<CodeAndName>& countries);
// Every reader type (in use or not), exactly as stored: a stored parameter names its reader type by
// the code with its blanks ("3 " is not "3"); NULL as "".
short LoadReaderTypeNames(QList<CodeAndName>& types);
