#pragma once

#include "shell/frmSysLogo.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The controls of a login window, found by their names.
struct LogoControls
{
    explicit LogoControls(frmSysLogo& window);

    QComboBox* cboUser;
    QLineEdit* txtPwd;
    QLineEdit* txtNewPwd;
    QLineEdit* txtPwdConfirm;
    QPushButton* cmdLogin;
    QLabel* lblStatus;

    QString status() const { return lblStatus->text(); }
    // Whether the window's focus is in the control (a combo box counts with its text box).
    bool focused(QWidget* control) const;

private:
    frmSysLogo& m_window;
};

// A program started on a fresh database (SQLite unless a test asks for the server, which is skipped
// without one): the end of the program is recorded instead of happening, and the start-up and login
// hooks are cleared before and after each test.
class ShellTest : public ::testing::Test
{
protected:
    explicit ShellTest(TestBackend backend = TestBackend::Sqlite)
        : database(backend)
    {
    }
    // On the server, a database of its own whose own settings are these (ALTER DATABASE ... SET), as its
    // owner makes them; the same as above on SQLite.
    ShellTest(TestBackend backend, const QStringList& databaseSettings)
        : database(backend == TestBackend::Postgres ? TestDatabase(TestDatabase::OwnDatabase {}, databaseSettings)
                                                    : TestDatabase(backend))
    {
    }
    void SetUp() override;
    void TearDown() override;

    // Connects the program and loads what the start-up loads.
    void startProgram();
    // Runs a statement on the program's connection; the test fails when it does.
    void execute(const QString& sql);
    // Adds an operator with a hashed password ("1" enabled).
    void addOperator(const QString& id, const QString& password, const QString& flag = QStringLiteral("1"),
        const QString& code2 = QStringLiteral("0"));
    void grant(const QString& id, const QString& right);
    // Registers a computer for a location and lets the operator use it.
    void allowWorkstation(const QString& id, const QString& computer, const QString& location);
    // The stored password of an operator.
    QString storedPassword(const QString& id);
    // A login window in its login layout with the texts typed.
    std::unique_ptr<frmSysLogo> loginWindow(const QString& id = QString(), const QString& password = QString());

    TestDatabase database;
    std::vector<int> exits; // the exit code of each end of the program
};

// Every top-level login window, and deletes them all.
QList<frmSysLogo*> LoginWindows();
void DeleteLoginWindows();
