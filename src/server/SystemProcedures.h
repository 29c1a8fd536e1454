#pragma once

namespace server {

// SYS_GetServerDate(:SVRDATE): the server's date and time as "yyyy-mm-dd hh:mm:ss".
void RegisterSystemProcedures();

} // namespace server
