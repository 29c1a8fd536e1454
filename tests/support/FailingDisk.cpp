/*
 * Reopens the program's global connection over a PowerCut, so that faults and cuts reach its own
 * database file. Constructor, cut and destructor keep one order: close the connection, change the
 * PowerCut, connect again.
 */
#include "support/FailingDisk.h"

#include "core/LibDb.h"
#include "platform/db/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString databaseFile()
{
    auto* sqlite = gOraDatabase ? dynamic_cast<db::SqliteConnection*>(&gOraDatabase->connection()) : nullptr;
    return sqlite ? sqlite->filePath() : QString();
}

} // namespace

FailingDisk::FailingDisk()
    : m_file(databaseFile())
{
    EXPECT_FALSE(m_file.isEmpty()) << "the program works on an embedded database";
    if (m_file.isEmpty())
        return;
    LIB_DB_Close();
    m_power = std::make_unique<PowerCut>();
    m_connected = LIB_DB_Connect() == 0;
    EXPECT_TRUE(m_connected);
}

FailingDisk::~FailingDisk()
{
    // Null when the program had no embedded database, or when a cut already ended the recorder;
    // the connection then stays as it is.
    if (!m_power)
        return;
    LIB_DB_Close();
    m_power.reset();
    EXPECT_EQ(LIB_DB_Connect(), 0);
}

bool FailingDisk::cutAndConnectAgain(bool removalsLost)
{
    LIB_DB_Close();
    const QString folder = QFileInfo(m_file).absolutePath();
    // The files as the disk holds them, and nothing else: the shared-memory index is rebuilt at the open.
    for (const QString& suffix : { QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(m_file + suffix);
    const bool cut = m_power->cutInto(folder, 0, 0, removalsLost);
    m_power->clearFault();
    // The recorder ends before the connect, so the program reopens the files without it; power()
    // has no object to return from here on.
    m_power.reset();
    m_connected = cut && LIB_DB_Connect() == 0;
    return m_connected;
}

QString FailingDisk::integrity()
{
    db::RowSet rows;
    if (!gOraDatabase || !gOraDatabase->connection().query(QStringLiteral("PRAGMA integrity_check"), rows))
        return QStringLiteral("<not read>");
    QStringList lines;
    for (const auto& row : rows.rows)
        lines << row.value(0).toString();
    return lines.join(u'\n');
}
