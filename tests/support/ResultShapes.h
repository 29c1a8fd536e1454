#pragma once

#include "core/ResultShape.h"

#include <QStringList>
#include <QVariantList>
#include <QVector>

// A result shape built by hand, as a select would give it: text values as text columns (type 10),
// numbers as double columns (type 7), judged by each column's first value.
ResultShape MakeResultShape(const QStringList& columnNames, const QVector<QVariantList>& rows);
