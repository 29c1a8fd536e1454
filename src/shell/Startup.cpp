#include "shell/Startup.h"

#include "core/CodeTables.h"
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "core/WindowHelpers.h"
#include "platform/db/SqliteConnection.h"
#include "shell/ShellHooks.h"
#include "shell/frmSysLogo.h"

#include <QCoreApplication>

#include <exception>

namespace {

const QString kEnvironmentFailed = QStringLiteral("系统环境出错，启动失败！");
const QString kInitialisationFailed = QStringLiteral("系统初始化出错，启动失败！");

// A step that reads tables: when the server ended the session during it and the operator has since
// reconnected (the reader offered it), the step reads again on the new session; otherwise the
// start would ask to reconnect only to end after a reconnect that worked.
short readStep(short (*step)())
{
    const short status = step();
    if (status < 0 && IsLostConnection(gOraCode) && gOraDatabase && !gOraDatabase->connection().isBroken())
        return step();
    return status;
}

// A database file or ostrel.ini that others may read is left as the library set it up, and named in the
// log.
void logReadableDatabase()
{
    if (const QString warning = ReadableConfigWarning(ConfigFilePath()); !warning.isEmpty())
        LIB_WriteLogFile(QStringLiteral("系统初始化"), warning, 0);
    auto* embedded = gOraDatabase ? dynamic_cast<db::SqliteConnection*>(&gOraDatabase->connection()) : nullptr;
    if (!embedded)
        return;
    if (const QString warning = ReadableDatabaseWarning(embedded->filePath()); !warning.isEmpty())
        LIB_WriteLogFile(QStringLiteral("系统初始化"), warning, 0);
}

// Runs the steps; false when one failed and the program has been ended.
bool runSteps(frmSysLogo& logo)
{
    logo.ShowStatus(QStringLiteral("取系统环境变量..."));
    if (GetSysEnvironment() < 0) {
        ShowMessage(kEnvironmentFailed);
        return false;
    }
    if (const QString problem = DatabaseConfigurationProblem(); !problem.isEmpty()) {
        LIB_WriteLogFile(QStringLiteral("系统初始化"), problem, 0);
        ShowMessage(QStringLiteral("E") + problem);
        return false;
    }
    logo.ShowStatus(QStringLiteral("连接数据库..."));
    if (LIB_DB_Connect() < 0) {
        ShowDbError();
        return false;
    }
    logReadableDatabase();
    logo.ShowStatus(QStringLiteral("初始化系统使用的基本数据..."));
    if (readStep(InitBaseData) < 0) {
        ShowMessage(kInitialisationFailed);
        return false;
    }
    logo.ShowStatus(QStringLiteral("初始化代码基本数据..."));
    if (readStep(LoadCodeTables) < 0) {
        ShowMessage(kInitialisationFailed);
        return false;
    }
    if (LoadMarcIndexParamsStep() < 0) {
        ShowMessage(kInitialisationFailed);
        return false;
    }
    return true;
}

// A failure the steps did not handle: say what failed and end at once, without the close step.
void endAfterRuntimeFailure(const QString& what)
{
    ShowMessage(QStringLiteral("系统启动出错，启动失败！\r%1").arg(what));
    UnloadWaitMsg();
    EndProgram(1);
}

} // namespace

void Main()
{
    try {
        auto* logo = new frmSysLogo;
        logo->setAttribute(Qt::WA_DeleteOnClose);
        logo->show();
        logo->setCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        if (!runSteps(*logo)) {
            ExitSystem(1);
            return;
        }
        logo->ShowStatus(QStringLiteral("用户登录"));
        logo->SetMode(QStringLiteral("登录"));
        logo->unsetCursor();
    } catch (const std::exception& e) {
        endAfterRuntimeFailure(QString::fromLocal8Bit(e.what()));
    }
}
