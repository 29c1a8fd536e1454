# Writes the SQL texts of this folder into one C++ source, so the program carries its schema.
# Called with -DOUT=<file> -DINPUTS=<name=path;...>
set(content "// Generated from the SQL files of src/server/sql. Do not edit.\n#include \"server/EmbeddedSql.h\"\n\nnamespace server {\n")
string(REPLACE "|" ";" INPUTS "${INPUTS}")
foreach(pair IN LISTS INPUTS)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    file(READ "${path}" text)
    string(APPEND content "const char* const ${name} = R\"OSTRELSQL(${text})OSTRELSQL\";\n")
endforeach()
string(APPEND content "} // namespace server\n")
file(WRITE "${OUT}.tmp" "${content}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
