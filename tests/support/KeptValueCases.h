#pragma once

// Rows other clients stored, as every editor must treat them: the window opens them, one field is
// changed and saved, and every other value comes back byte for byte. A part's tests keep a table of
// these cases over their own fixture and run each one below, on both backends.

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <type_traits>

template <class Fixture> struct KeptCase
{
    const char* name;
    QStringList seed; // the rows other clients stored
    std::function<void(Fixture&)> changeOneField; // opens the editor, changes one field, saves
    QString kept; // a select of every column the change leaves alone
    QString changed; // a select of the column changed
    QStringList changedTo;
};

// Stores the seed, changes the field, and finds no box shown, the kept columns as they were and the
// changed one as the case says.
template <class Fixture>
void RunKeptCase(std::type_identity_t<Fixture>& test, const TestDatabase& database, const KeptCase<Fixture>& c)
{
    for (const QString& sql : c.seed)
        ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
    const QStringList before = StoredRows(database, c.kept);
    ScriptedMessages messages;
    c.changeOneField(test);
    EXPECT_TRUE(messages.arguments().isEmpty()) << messages.arguments().join(u'\n').toStdString();
    EXPECT_EQ(StoredRows(database, c.kept), before);
    ResultShape changed;
    ASSERT_EQ(LIB_DB_Select(c.changed, changed), 0) << c.changed.toStdString() << ": " << gErrDesc.toStdString();
    QStringList values;
    for (int i = 0; i < changed.recordCount(); ++i)
        values.append(changed.text(0, i));
    EXPECT_EQ(values, c.changedTo);
}
