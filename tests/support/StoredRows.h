#pragma once

#include "support/TestDatabase.h"

#include <QStringList>

// The rows of a table exactly as stored, read on a connection of the test's own: one text per row,
// its values joined by " | " in the table's column order, NULL written "<NULL>", a text in quotes with
// its trailing blanks, a number in all its digits; the rows sorted. For the checks that a save wrote
// nothing ("the tables are as they were") and that it gave back every value it did not change, byte for
// byte.
//
//   const QStringList before = StoredRows(database, "reader_type");
//   ... open, change one field, save ...
//   EXPECT_EQ(StoredRows(database, "reader_type", "redr_type_code <> '01'"), ...);
QStringList StoredRows(const TestDatabase& database, const QString& table, const QString& condition = QString());

// Each of the tables, as StoredRows reads it, one after the other, each begun by a line "[table]".
QStringList StoredTables(const TestDatabase& database, const QStringList& tables);

// The same on a connection the test holds, e.g. another workstation's inside the transaction it holds
// open, which sees its own writes before they are committed.
QStringList StoredRows(db::Connection& connection, const QString& table, const QString& condition = QString());
QStringList StoredTables(db::Connection& connection, const QStringList& tables);
