/*
 * Runs one select through the SQLite C API and sorts its first column, so the row order does not
 * matter to a comparison.
 */
#include "support/CutDatabases.h"

#include <sqlite3.h>

QStringList SelectAfterCut(const QString& databaseFile, const char* sql)
{
    sqlite3* h = nullptr;
    QStringList cells;
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK)
        sqlite3_exec(
            h, sql,
            [](void* out, int, char** row, char**) {
                static_cast<QStringList*>(out)->append(QString::fromUtf8(row[0]));
                return 0;
            },
            &cells, nullptr);
    // A failed open can leave a handle to close too; null is harmless.
    sqlite3_close_v2(h);
    cells.sort();
    return cells;
}
