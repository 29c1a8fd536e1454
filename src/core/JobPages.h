#pragma once

#include "core/ResultShape.h"

#include <QString>

#include <functional>

// A bulk job reads its selection a page at a time, in the order of a key, each page resumed after
// the last key of the one before: what the job holds stays one page whatever the size of the library,
// and each page is found through the key's index.

// Rows a page holds.
int JobPageRows();
// Another page size, for tests that make a job cross pages with a few rows; 0 restores the default.
void SetJobPageRows(int rows);
// " LIMIT n" for a page.
QString JobPageLimit();

// Reads the pages one after another with their cells as stored: pageSql(previous) gives the select of
// the page that follows the last row of previous (nullptr for the first page), ordered by the key and
// ending in JobPageLimit(); visit gets each row and returns false to stop the walk. -1 when a page
// could not be read (the error record says why), else 0.
short ForEachPageRow(const std::function<QString(const ResultShape* previous)>& pageSql,
    const std::function<bool(const ResultShape& page, int row)>& visit);

// The keys a job works on: the key column of a table (or of a join) under a condition, each key once
// when the join may give it several times.
struct KeySelection
{
    QString table {}; // what FROM names: a table, or the tables of a join
    QString column {}; // the key, as the select names it ("marc_rec_no", "call_no_lst.marc_rec_no")
    QString condition {}; // behind WHERE, without a page's bound; empty for every row
    bool distinct = false; // a key the join gives several times is one key

    // The same selection with another condition beside its own.
    KeySelection narrowed(const QString& also) const;
    // The same selection up to last, included: the keys a job counted at its start, and any key added
    // meanwhile among them, but none past the last it counted.
    KeySelection upTo(const QString& last) const;
};

// The select of the page of keys that follows the last key of previous (the first page when there is
// none), in the order of the key; tail adds columns, the rows then grouped by the key (", count(*)").
QString KeyPageSql(const KeySelection& selection, const ResultShape* previous, const QString& tail = QString());
// The select of the number of keys and the last of them (NULL when there is none): one row.
QString KeyCountSql(const KeySelection& selection);
// Reads the keys a page at a time, as stored (column 0 of each page); visit as ForEachPageRow's.
short ForEachKey(const KeySelection& selection, const std::function<bool(const ResultShape& page, int row)>& visit);
