#pragma once

// The SQL texts of the database, built into the program.
namespace server {
extern const char* const kSchemaSql;
extern const char* const kSeedSql;
extern const char* const kPgFunctionsSql;
extern const char* const kSqliteTriggersSql;
} // namespace server
