#pragma once

// The contract every save of a window keeps against another workstation: the other workstation writes
// between the window's edit and its save, and the save ends refused with its boxes, nothing written,
// the window showing the rows as they are now. A part's tests keep a table of these cases over their
// own fixture and run each one both ways below, on both backends.

#include "support/OtherWorkstation.h"
#include "support/ScriptedMessages.h"
#include "support/StoredRows.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <tuple>

using Meanwhile = std::function<void()>;

template <class Fixture> struct ContractCase
{
    const char* name;
    QStringList elsewhere; // another workstation's statements, written between the edit and the save
    QStringList shown; // the boxes the save shows (ShowMessage's argument, a plain box's text)
    QStringList tables; // left as the other workstation left them
    // Opens the window, makes the edit, lets the other workstation write (meanwhile), saves.
    std::function<void(Fixture&, const Meanwhile&)> run;
    // The window shows the rows as they are now.
    std::function<void(Fixture&)> reloaded;
    // The boxes when the write is still open as the save begins, if others: a check made before the
    // operator confirms cannot see it yet, the one under the lock does.
    QStringList shownWhenHeld = {};
};

// The boxes shown, a delete's question by its code alone: it names the row under it, which the cases
// leave to the windows' own tests.
inline QStringList ShownWithQuestionsByCode(const ScriptedMessages& messages)
{
    QStringList shown = messages.arguments();
    for (QString& argument : shown)
        if (argument.startsWith(QLatin1String("QCM003")))
            argument = QStringLiteral("QCM003");
    return shown;
}

// The other workstation's write committed before the save.
template <class Fixture>
void RunCommittedMeanwhile(Fixture& test, const TestDatabase& database, const ContractCase<Fixture>& c)
{
    ScriptedMessages messages(PromptAnswer::Ok);
    OtherWorkstation other(database);
    QStringList leftByOther;
    c.run(test, [&] {
        ASSERT_TRUE(other.run(c.elsewhere)) << other.lastError().toStdString();
        leftByOther = StoredTables(database, c.tables);
        messages.clearShown();
    });
    EXPECT_EQ(ShownWithQuestionsByCode(messages), c.shown);
    EXPECT_EQ(StoredTables(database, c.tables), leftByOther) << "nothing is written";
    c.reloaded(test);
}

// The other workstation's write still open when the save begins, committed once the save waits for it:
// the save reads what it compares under its lock, so it sees the write.
template <class Fixture>
void RunCommittedWhileTheSaveWaits(Fixture& test, const TestDatabase& database, const ContractCase<Fixture>& c)
{
    ScriptedMessages messages(PromptAnswer::Ok);
    OtherWorkstation other(database);
    QStringList leftByOther;
    bool held = false;
    c.run(test, [&] {
        ASSERT_TRUE(other.hold(c.elsewhere)) << other.lastError().toStdString();
        leftByOther = StoredTables(other.connection(), c.tables);
        messages.clearShown();
        other.startCommitWhenProgramWaits();
        held = true;
    });
    ASSERT_TRUE(held);
    EXPECT_TRUE(other.finishCommit()) << other.lastError().toStdString();
    EXPECT_EQ(ShownWithQuestionsByCode(messages), c.shownWhenHeld.isEmpty() ? c.shown : c.shownWhenHeld);
    EXPECT_EQ(StoredTables(database, c.tables), leftByOther) << "nothing is written";
    c.reloaded(test);
}
