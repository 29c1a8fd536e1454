#pragma once

#include "core/StorableText.h"

#include <QList>
#include <QString>
#include <QStringList>

class ResultShape;

// The class ranges of the circulation types (circ_type_sort): for each classification scheme, the
// classes that fall under each circulation type, as a text of items separated by ",". The class-range
// tab of the circulation code editor shows one scheme at a time, one grid row per circulation type in
// use; these are its rules without the widgets.

// One grid row: a circulation type's code and the class text typed for it.
struct ClassRangeRow
{
    QString circType;
    QString classText;
};

// The select of one scheme's rows: circulation type and class text, by circulation type.
QString ClassRangeSelectSql(const QString& clsId);

// A scheme's rows as read, one "code|class" text each in the order read: a save compares them with
// the rows it finds stored, so that it never rewrites ranges another workstation changed meanwhile.
QStringList StoredClassRanges(const ResultShape& schemeRows);

// The class text of each circulation type, from a scheme's rows as ClassRangeSelectSql reads them;
// empty for a type the scheme has no row of. Rows of types not listed are passed over.
QStringList ClassRangeTexts(const QStringList& circTypes, const ResultShape& schemeRows);

// How the codes and class texts are stored, and so how they are checked before a save.
constexpr StoredForm kClassRangeStored = StoredForm::TrimmedUpper;

// What a save of one scheme runs, in order, in one transaction: the delete of the scheme's rows of
// the circulation types listed (rows of types not listed, such as types no longer in use, are
// kept), then one insert per listed type whose class text is not blank. Codes and texts are stored
// trimmed and upper-cased. No rows: nothing to run.
QStringList ClassRangeSaveStatements(const QString& clsId, const QList<ClassRangeRow>& rows);
