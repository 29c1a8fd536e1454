#pragma once

#include <QList>
#include <QString>

class ResultShape;

// A code with its name, as the drop-downs and lists of codes offer them (a classification scheme, a
// document type, a location...).
struct CodeAndName
{
    QString code;
    QString name;
};

// The rows of an answer whose first two columns are a code and its name, in the answer's order, each as
// the answer holds it (NULL as "").
QList<CodeAndName> CodesAndNamesOf(const ResultShape& rows);

// The rows of a select of two columns, a code and its name, in the select's order: exactly as stored
// (trailing blanks kept) when asStored, else as a select reads text (trailing blanks cut); NULL as "".
// The list is filled only when the select succeeded; its status, or -1 with the error record filled.
short SelectCodesAndNames(const QString& sql, bool asStored, QList<CodeAndName>& list);
