#pragma once

#include "support/MainWindowHands.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LocationTree;
class NavigationTree;
class QDialog;
class QLineEdit;
class frmMain;
class frmSysTool;

// The program as main() wires it, started on a fresh SQLite database and logged in as ROOT (password
// "pw", code1 "6": a system operator) by typing into the real login window. The end of the object
// undoes the wiring.
class ProgramByHand
{
public:
    // Who logs in through the login window; a wrong password, when given, is typed first and must be
    // refused (its box is in messages) before the right one is typed in the same window.
    struct LoginAs
    {
        QString id = QStringLiteral("root");
        QString password = QStringLiteral("pw");
        QString wrongPasswordFirst;
    };
    // The database the test's program folder already names (its ostrel.ini, as a tool or the test wrote
    // it), with the operators it holds: nothing is added to it.
    struct FolderDatabase
    {
    };

    // beforeStart runs on the fresh database and program folder before the program starts (it may
    // place files the start-up reads, such as add-ins).
    explicit ProgramByHand(const std::function<void(TestDatabase&)>& beforeStart = {});
    // The same on a fresh database of the backend (a PostgreSQL schema of its own on the test server).
    explicit ProgramByHand(TestBackend backend, const std::function<void(TestDatabase&)>& beforeStart = {});
    // The same on a PostgreSQL database of its own, in the system's default schema (skipped by the test
    // without a test server).
    ProgramByHand(TestDatabase::OwnDatabase own, const std::function<void(TestDatabase&)>& beforeStart = {});
    // The same on the database the program folder names, logged in as the operator given.
    ProgramByHand(FolderDatabase, const LoginAs& who);
    ~ProgramByHand();
    ProgramByHand(const ProgramByHand&) = delete;
    ProgramByHand& operator=(const ProgramByHand&) = delete;

    // The main window once logged in; nullptr when the login failed (the test has failed then).
    frmMain* main() const { return m_main; }

    // The test's fresh database; none on a FolderDatabase.
    std::optional<TestDatabase> database;
    ScriptedMessages messages;
    std::vector<int> exits;

private:
    void start(const std::function<void(TestDatabase&)>& beforeStart);
    void logIn(const LoginAs& who);

    frmMain* m_main = nullptr;
};

// A test run once per backend on the program started on a fresh database of the backend and logged in
// as ROOT (skipped on PostgreSQL without a test server); the program must not have asked to exit.
class ProgramByHandTest : public ::testing::TestWithParam<TestBackend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == TestBackend::Postgres && TestPostgresUri().isEmpty())
            GTEST_SKIP() << "OSTREL_TEST_PG is not set";
        program = std::make_unique<ProgramByHand>(GetParam());
        main = program->main();
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override
    {
        if (program) {
            EXPECT_TRUE(program->exits.empty());
        }
        program.reset();
    }

    std::unique_ptr<ProgramByHand> program;
    frmMain* main = nullptr;
};

// A click on the Standard toolbar's button.
void ClickToolbarButton(const QString& key);
// The first value of a select.
QString StoredValue(const QString& sql);

// A click on the location tree's node of key (the test fails when there is none).
void ClickTreeNode(LocationTree* tree, const QString& key);
// Replaces the box's text by typing: its text selected and deleted, then text typed key by key.
void TypeInto(QLineEdit* box, const QString& text);
// Double-clicks the tool panel's entry and acts on the tool it opens, which is closed afterwards.
void OpenSysTool(frmSysTool* panel, const QString& caption, const std::function<void(QDialog*)>& act);
// Opens the table statistics tool from the tool panel and starts it, its question answered OK: the
// tables it reported analysed.
QStringList AnalyseTablesByHand(frmSysTool* panel, ScriptedMessages& messages);
