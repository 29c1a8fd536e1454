#pragma once

#include "core/GuardedWrite.h"
#include "core/ResultShape.h"

#include <QList>
#include <QString>
#include <QStringList>

// The new-book classification template as stored: statistics type "N01", its sub-classes
// (stat_type_detl) and their class codes under each scheme (stat_cls_comp). The template window shows
// it; these read it and write it, each write in one transaction under the template's lock.

// The columns the template is read with, in this order.
namespace NewBookColumns {
// stat_type_detl
constexpr int SubCode = 1;
constexpr int SubName = 2;
constexpr int SubInUse = 3;
// stat_cls_comp
constexpr int CodeSub = 1;
constexpr int CodeScheme = 2;
constexpr int CodeText = 3;
} // namespace NewBookColumns

// The template as the window read it, exactly as stored: what it shows, and what a Modify or a Delete
// compares under its lock.
struct NewBookTemplate
{
    ResultShape subClasses; // by code
    ResultShape codes; // by sub-class code
};
// Reads the template; a failure is reported (false).
bool LoadNewBookTemplate(NewBookTemplate& read);

// One row of the sub-class dialog: its scheme's id, and its class codes as typed and as stored
// (upper-cased).
struct ClassCodeRow
{
    QString clsId;
    QString typed;
    QString codes;
};

// A new sub-class: a name that exactly one sub-class has already takes the codes into that sub-class;
// otherwise a sub-class with the next code is added. Both are decided under the template's lock, so two
// workstations never take one code; the sub-class and its codes are written together or not at all.
GuardedWrite SaveNewSubClass(const QString& name, const QList<ClassCodeRow>& rows);

// A change of the sub-class of code (as stored): the name when it changed, and the codes under the
// schemes whose codes the operator changed (replaced by rows; codes under other schemes stay). Written
// only while the sub-class and its codes are as read.
struct SubClassChange
{
    QString code;
    bool nameChanged = false;
    QString name;
    QStringList changedSchemes;
    QList<ClassCodeRow> rows;
};
GuardedWrite SaveSubClassChange(const NewBookTemplate& read, const SubClassChange& change);

// Deletes the sub-class of code (as stored) with its codes, only while both are as read.
GuardedWrite DeleteSubClass(const NewBookTemplate& read, const QString& code);
