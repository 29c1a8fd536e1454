/*
 * Starts the program on the test's database and gives the tests SQL helpers that record a failure
 * with the statement and its error text. The queries run through the started program, so SetUp has
 * to succeed first. Separate helpers drive windows that block their caller and read a job's log
 * back.
 */
#include "MaintenanceTestSupport.h"

#include "core/LibDb.h"
#include "maintenance/RepairJobs.h"
#include "maintenance/frmSomeTool.h"
#include "support/ChildWorkstation.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

void WithModalDialog(const std::function<void()>& launch, const std::function<void(QDialog*)>& act)
{
    bool acted = false;
    // Queued before the launch because launch() blocks in the dialog's own event loop, which is
    // what fires this timer. It captures locals by reference, so it has to run before this
    // function returns.
    QTimer::singleShot(0, [&] {
        acted = true;
        // The action may close and delete the dialog; the QPointer then turns null and the check
        // below skips it.
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        act(dialog);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    launch();
    // A launch that showed nothing has not run the timer yet.
    if (!acted)
        QApplication::processEvents();
}

void RunPropNoJobInWindow(short answer)
{
    ScriptedMessages messages;
    AnswerEveryQuestion(messages, answer);
    frmSomeTool tool;
    tool.choose(RepairJob::UpperCasePropNos);
    tool.cmdStart_Click();
}

QStringList ConvertedNamedIn(const QStringList& lines)
{
    QStringList named;
    for (const QString& line : lines) {
        // The match starts at the blank before the words, so a key's own trailing blank survives:
        // "AB3 " is still removed as "AB3 ". Lines AB1, AB2, "AB2 没有转换" give AB1.
        const qsizetype said = line.indexOf(QStringLiteral(" 没有转换"));
        if (said < 0)
            named << line;
        else
            named.removeOne(line.left(said));
    }
    named.sort();
    return named;
}

void ProgramOnBackendTest::SetUp()
{
    BackendTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only, so it is checked
    // here.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(database->startProgram()) << gErrDesc.toStdString();
}

void ProgramOnBackendTest::TearDown()
{
    BackendTest::TearDown();
}

void ProgramOnBackendTest::execute(const QString& sql)
{
    // On the server what a test sets up (tables dropped, triggers) is the owner role's to do: the
    // program works as the workstations' role, with the rights on the rows only.
    if (GetParam() == TestBackend::Postgres) {
        const QString error = database->setUpAsOwner(sql);
        ASSERT_TRUE(error.isEmpty()) << sql.toStdString() << ": " << error.toStdString();
        return;
    }
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
}

QString ProgramOnBackendTest::scalar(const QString& sql)
{
    ResultShape result;
    // EXPECT, since ASSERT needs a function returning void.
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
    return result.text(0, 0);
}

QStringList ProgramOnBackendTest::column(const QString& sql)
{
    ResultShape result;
    EXPECT_EQ(LIB_DB_Select(sql, result), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
    QStringList values;
    for (int i = 0; i < result.recordCount(); ++i)
        values << result.text(0, i);
    return values;
}
