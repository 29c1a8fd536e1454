#pragma once

#include <QString>

// The storage faults of a database on the shared server (it takes no writes, its disk is full, a file of
// it cannot be written or is damaged) in the operator's words, naming the database on its server, never
// a file of the program's; "" for any other error. serverDsn is the database's connection.
QString ServerDatabaseFaultText(int oraCode, const QString& serverDsn);
