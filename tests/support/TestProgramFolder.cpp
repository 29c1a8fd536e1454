/*
 * Moves the process into a temporary folder for the life of an object, by way of OSTREL_HOME and
 * gPaths, and reads the log back as lines a test can check.
 */
#include "support/TestProgramFolder.h"

#include "core/LogFile.h"
#include "core/SysEnvironment.h"
#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TestProgramFolder::TestProgramFolder()
    : TestProgramFolder(QString())
{
}

TestProgramFolder::TestProgramFolder(const QString& parent)
    : m_dir((parent.isEmpty() ? QDir::tempPath() : parent) + u'/'
        + (QCoreApplication::applicationName().isEmpty() ? QStringLiteral("qt_temp")
                                                         : QCoreApplication::applicationName())
        + QStringLiteral("-XXXXXX"))
    , m_previousHome(qgetenv("OSTREL_HOME"))
{
    qputenv("OSTREL_HOME", m_dir.path().toUtf8());
    gPaths = BuildProgramPaths(m_dir.path());
    for (const QString& p : gPaths)
        QDir().mkpath(p);
}

TestProgramFolder::~TestProgramFolder()
{
    // qgetenv gives an empty array for an unset variable, so an empty value here means unsetting
    // it again.
    if (m_previousHome.isEmpty())
        qunsetenv("OSTREL_HOME");
    else
        qputenv("OSTREL_HOME", m_previousHome);
}

void TestProgramFolder::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString full = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QStringList TodaysLogLines()
{
    QFile f(LogFileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = gbk::decode(f.readAll()).split(QStringLiteral("\r\n"));
    // The line end after the last entry leaves an empty piece: "a\r\nb\r\n" splits into "a", "b"
    // and "". An empty file leaves just that piece, hence no lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString LogEntryText(const QString& line)
{
    // Keeps everything after the first semicolon: "d;x;y" gives "x;y", and a line without one
    // gives an empty text.
    return line.section(u';', 1);
}
