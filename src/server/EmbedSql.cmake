# Writes the SQL texts of this folder into one C++ source, so the program carries its schema.
# Called with -DOUT=<file> -DSQL_DIR=<folder>: schema/*.sql and seed/*.sql are joined in file-name
# order; functions.pg.sql and triggers.sqlite.sql stand alone.
function(read_joined pattern var)
    file(GLOB files "${SQL_DIR}/${pattern}")
    list(SORT files)
    set(text "")
    foreach(f IN LISTS files)
        file(READ "${f}" part)
        string(APPEND text "${part}\n")
    endforeach()
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

read_joined("schema/*.sql" schema)
read_joined("seed/*.sql" seed)
file(READ "${SQL_DIR}/functions.pg.sql" pg)
file(READ "${SQL_DIR}/triggers.sqlite.sql" sqlite_triggers)

set(content "// Generated from src/server/sql. Do not edit.\n#include \"server/EmbeddedSql.h\"\n\nnamespace server {\n")
string(APPEND content "const char* const kSchemaSql = R\"OSTRELSQL(${schema})OSTRELSQL\";\n")
string(APPEND content "const char* const kSeedSql = R\"OSTRELSQL(${seed})OSTRELSQL\";\n")
string(APPEND content "const char* const kPgFunctionsSql = R\"OSTRELSQL(${pg})OSTRELSQL\";\n")
string(APPEND content "const char* const kSqliteTriggersSql = R\"OSTRELSQL(${sqlite_triggers})OSTRELSQL\";\n")
string(APPEND content "} // namespace server\n")
file(WRITE "${OUT}.tmp" "${content}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
