#pragma once

#include "shell/ModuleWindow.h"
#include "shell/frmMain.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Makes the operator the logged-in one, holding the rights given, as a login does.
void LogInTestOperator(const QString& id, const QStringList& rights = {}, const QString& workLocation = QString());

// A started program on a fresh database (SQLite unless the test asks for PostgreSQL), an operator
// logged in and the real main window open with its command bars, for the tests of module windows. A test registers the
// windows it opens (RegisterBaseCodeWindows ...) and opens them as the side bar and the menu do.
class ModuleWindowTest : public ::testing::Test
{
protected:
    // On PostgreSQL the test is skipped without a test server (OSTREL_TEST_PG).
    explicit ModuleWindowTest(TestBackend backend = TestBackend::Sqlite)
        : database(backend)
    {
    }
    // The same on the PostgreSQL server serverUri names (a test's own OwnPgServer) when it is not empty.
    ModuleWindowTest(TestBackend backend, const QString& serverUri)
        : database(backend, server::SchemaOptions {}, serverUri)
    {
    }
    void SetUp() override;
    void TearDown() override;

    // Makes the operator the logged-in one; "ROOT" holds every right.
    void logIn(const QString& id, const QStringList& rights = {}, const QString& workLocation = QString());
    frmMain& mainWindow() { return *m_main; }
    // Opens the module through the main window's opener; nullptr when it did not open.
    template <class Window> Window* openModule(const QString& moduleKey)
    {
        if (!m_main->OpenModule(moduleKey))
            return nullptr;
        return qobject_cast<Window*>(m_main->ActiveChildForm());
    }
    // The Standard toolbar's button: enabled, and the click an operator makes on it.
    bool enabled(const QString& key) const;
    void click(const QString& key);
    // Which of the editing buttons are enabled, in the order New, Delete, Save, Cancel.
    QStringList enabledButtons() const;
    // Runs a statement on the program's connection; the test fails when it does.
    void execute(const QString& sql);
    // The first column of a select, as text.
    QStringList column(const QString& sql);

    TestDatabase database;
    std::vector<int> exits; // every end of the program, by exit code

private:
    std::unique_ptr<frmMain> m_main;
};
