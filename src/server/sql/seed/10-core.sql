-- @seed sys_comm_para
INSERT INTO sys_comm_para (sys_para_code, sys_para_descr, sys_para_value) VALUES ('01', '图书馆名称', '图书馆');
