#include "core/LogFile.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"
#include "platform/text/Gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {

// Error numbers of the failures a file write can meet.
constexpr int kPathNotFound = 76;
constexpr int kPermissionDenied = 70;
constexpr int kDiskFull = 61;

QString logFileFor(const QDate& day)
{
    return gPaths[PathIndex::Log] + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("_Log.log");
}

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

QString LogFileName()
{
    return logFileFor(QDate::currentDate());
}

short LIB_WriteLogFile(const QString&, const QString& text, short)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u';' + oneLine(text) + QStringLiteral("\r\n");
    QFile file(logFileFor(now.date()));
    if (!QDir(gPaths[PathIndex::Log]).exists()) {
        FillErrorRecord(ErrKind::LogWrite, kPathNotFound, QStringLiteral("Path not found: ") + gPaths[PathIndex::Log],
                        QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    if (!file.open(QIODevice::Append)) {
        FillErrorRecord(ErrKind::LogWrite, kPermissionDenied, file.errorString(), QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    const QByteArray bytes = gbk::encodeWithNumbers(line);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        FillErrorRecord(ErrKind::LogWrite, kDiskFull, file.errorString(), QStringLiteral("LIB_WriteLogFile"));
        return -1;
    }
    return 0;
}
