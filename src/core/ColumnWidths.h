#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The declared widths of text columns, read from the database itself: a job that writes values it did
// not type checks them against the columns they go to, so that a value too long is refused alike on
// every backend (one refuses it, another would store it whole) and before anything of its row is
// written. The widths are counted as GBK bytes, as the library's other clients read them.

// The declared width of each column of the table, in the order given: 0 for a column that declares
// none. False when the read failed (the error record says why).
bool ReadDeclaredWidths(const QString& table, const QStringList& columns, QList<int>* widths);
