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
