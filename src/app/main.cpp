#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "server/ServerSetup.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel-sysadmin"));
    server::InstallServer();

    if (GetSysEnvironment() < 0 || LIB_DB_Connect() < 0) {
        QMessageBox::critical(nullptr, QStringLiteral("系统管理"),
                              QStringLiteral("连接数据库失败：\n%1").arg(gErrDesc));
        return 1;
    }
    QMessageBox::information(nullptr, QStringLiteral("系统管理"),
                             QStringLiteral("已连接数据库：%1").arg(gDbName));
    return 0;
}
