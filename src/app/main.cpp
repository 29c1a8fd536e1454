#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/MessagePrompt.h"
#include "core/Messages.h"
#include "core/SysEnvironment.h"
#include "server/ServerSetup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    server::InstallServer();

    if (GetSysEnvironment() < 0) {
        ShowMessage(QStringLiteral("系统环境出错，启动失败！"));
        return 1;
    }
    if (LIB_DB_Connect() < 0) {
        ShowDbError();
        return 1;
    }
    if (InitBaseData() < 0) {
        ShowMessage(QStringLiteral("系统初始化出错，启动失败！"));
        return 1;
    }
    MsgBox(QStringLiteral("已连接数据库：%1").arg(gDbName), PromptButtons::Ok, PromptIcon::Information);
    return 0;
}
