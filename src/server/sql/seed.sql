-- Rows a database starts with. Each block below belongs to one table and is run when that table
-- is created. A block marked "always" holds the program's own rows (message texts, reserved
-- codes): it is run on every upgrade as well and adds only the rows that are missing.

-- @seed sys_comm_para
INSERT INTO sys_comm_para (sys_para_code, sys_para_descr, sys_para_value) VALUES ('01', '图书馆名称', '图书馆');
