#pragma once

#include "basecodes/CodeTableDef.h"

#include <QList>

// The seven tabs of the base code editor, in tab order: document types, classification schemes,
// carriers, countries and regions, languages, currencies and book-number groups.
enum class BaseCodeTab
{
    DocTypes = 0,
    ClassSchemes,
    Carriers,
    Countries,
    Languages,
    Currencies,
    ClassGroups,
};

const QList<CodeTableDef>& BaseCodeTables();
const CodeTableDef& BaseCodeTable(BaseCodeTab tab);
