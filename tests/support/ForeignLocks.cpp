/*
 * Builds lock files that seem to come from other processes, living or ended, here or on another
 * computer. A factory fills in the owner, text() lays it out one field per line, and writeAt()
 * stores it and shifts the file's time.
 */
#include "support/ForeignLocks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

ForeignLock ForeignLock::otherComputer(const QString& name)
{
    return { 4242, QStringLiteral("ostrel-sysadmin"), name, QByteArray("0f1e2d3c4b5a69788796a5b4c3d2e1f0"),
        QByteArray("6c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e") };
}

ForeignLock ForeignLock::thisComputer(qint64 pid)
{
    return { pid, QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QSysInfo::machineHostName(),
        QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId() };
}

QByteArray ForeignLock::text() const
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + computer.toUtf8() + '\n' + computerId + '\n'
        + bootId + '\n';
}

bool ForeignLock::writeAt(const QString& lockPath, qint64 offsetSecs) const
{
    QFile file(lockPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text()) != text().size())
        return false;
    // Flushed before the time is set, as a later write of buffered data would stamp the file with
    // the present time again.
    file.flush();
    return file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(offsetSecs), QFileDevice::FileModificationTime);
}

qint64 EndedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    // Read before waitForFinished(), after which processId() is 0. The result is also 0 when the
    // program did not start.
    const qint64 pid = process.waitForStarted() ? process.processId() : 0;
    process.waitForFinished();
    return pid;
}
