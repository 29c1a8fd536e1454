#pragma once

#include <QString>
#include <QStringList>

// The first column of a select on an embedded database file as a power cut left it (PowerCut::cutInto),
// read with SQLite alone, each cell as text, sorted; empty when the file cannot be read.
QStringList SelectAfterCut(const QString& databaseFile, const char* sql);
