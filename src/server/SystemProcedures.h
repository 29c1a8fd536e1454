#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace server {

// SYS_GetServerDate(:SVRDATE): the server's date and time as "yyyy-mm-dd hh:mm:ss".
void RegisterSystemProcedures();

// The server's date and time in that form, for procedures that stamp their rows; false (the
// connection's error set) when the server cannot be asked.
bool ServerDateTime(db::Connection& conn, QString* dateTime);

} // namespace server
