#include "support/SharedData.h"

#include <QDir>

QString SharedDataFolder()
{
    if (qEnvironmentVariableIsSet("OSTREL_SHARED_DATA") && !qEnvironmentVariableIsEmpty("OSTREL_SHARED_DATA"))
        return qEnvironmentVariable("OSTREL_SHARED_DATA");
    return QStringLiteral(OSTREL_SHARED_DATA_DIR);
}

bool HasSharedMarcFiles(const QString& folder)
{
    const QString root = SharedDataFolder();
    if (root.isEmpty())
        return false;
    return !QDir(root + QStringLiteral("/marc/") + folder).entryList({ QStringLiteral("*.mrc") }, QDir::Files).isEmpty();
}
