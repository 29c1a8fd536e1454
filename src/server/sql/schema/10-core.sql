-- Messages, parameters, operators and the class-number table the program probes when it connects
-- (the MARC tables it probes are in 30-marc.sql).

-- The version of the schema, one row, written by ostrel-initdb when it builds or upgrades the
-- database. The program works only on the version it was built for.
CREATE TABLE IF NOT EXISTS sys_schema_version (
    version         INTEGER       NOT NULL
);

-- Messages shown by code (ECM504, QCM000 ...), the text of each.
CREATE TABLE IF NOT EXISTS msg_mst (
    msg_id          VARCHAR(6)    NOT NULL,
    msg_content     VARCHAR(500),
    CONSTRAINT PK_MSG_MST PRIMARY KEY (msg_id)
);

-- Library-wide settings by two-digit code ("01" the library name ...).
CREATE TABLE IF NOT EXISTS sys_comm_para (
    sys_para_code   VARCHAR(2)    NOT NULL,
    sys_para_descr  VARCHAR(100),
    sys_para_value  VARCHAR(500),
    CONSTRAINT PK_SYS_COMM_PARA PRIMARY KEY (sys_para_code)
);

-- Operators. The first sixteen columns are read by position; the password column holds a salted
-- hash, so it is wider than the ten characters an operator types.
CREATE TABLE IF NOT EXISTS lib_worker (
    wkr_no          VARCHAR(4)    NOT NULL,
    password        VARCHAR(128),
    wkr_idcard      VARCHAR(20),
    wkr_name        VARCHAR(10),
    wkr_sex         VARCHAR(1),
    wkr_dept        VARCHAR(40),
    wkr_title       VARCHAR(10),
    wkr_duty        VARCHAR(10),
    wkr_addr        VARCHAR(50),
    wkr_tele        VARCHAR(20),
    wkr_post        VARCHAR(10),
    wkr_email       VARCHAR(50),
    code1           VARCHAR(6),
    code2           VARCHAR(1),
    wkr_flag        VARCHAR(1),
    remark          VARCHAR(128),
    CONSTRAINT PK_LIB_WORKER PRIMARY KEY (wkr_no)
);

-- The workstations an operator may use ("A" all), by computer name.
CREATE TABLE IF NOT EXISTS user_comp_lst (
    wkr_no          VARCHAR(4)    NOT NULL,
    comp_name       VARCHAR(64)   NOT NULL,
    CONSTRAINT PK_USER_COMP_LST PRIMARY KEY (wkr_no, comp_name)
);

-- Registered workstations: the holding location each computer works for. Computer names are kept
-- trimmed and in upper case; host names may be longer than the fifteen characters of old names.
CREATE TABLE IF NOT EXISTS loca_comp_lst (
    location        VARCHAR(5),
    comp_name       VARCHAR(64)   NOT NULL,
    comp_ip         VARCHAR(45),
    CONSTRAINT PK_LOCA_COMP_LST PRIMARY KEY (comp_name)
);

-- The rights (module codes such as "6000") each operator holds.
CREATE TABLE IF NOT EXISTS user_auth_lst (
    modu_code       VARCHAR(10)   NOT NULL,
    wkr_no          VARCHAR(4)    NOT NULL,
    CONSTRAINT PK_USER_AUTH_LST PRIMARY KEY (wkr_no, modu_code)
);

-- The holding locations each operator may work for ("A" all).
CREATE TABLE IF NOT EXISTS user_location (
    wkr_no          VARCHAR(4)    NOT NULL,
    location        VARCHAR(5)    NOT NULL,
    CONSTRAINT PK_USER_LOCATION PRIMARY KEY (wkr_no, location)
);

-- The rights that can be granted; the first digit of a code picks its group (6 system, 4 circulation).
CREATE TABLE IF NOT EXISTS modu_attr_lst (
    modu_code       VARCHAR(10)   NOT NULL,
    modu_name       VARCHAR(40),
    remark          VARCHAR(128),
    CONSTRAINT PK_MODU_ATTR_LST PRIMARY KEY (modu_code)
);

-- Book-number maxima per document type, scheme and class number (grp_code: the class group).
CREATE TABLE IF NOT EXISTS max_class_serial (
    doc_type_code   VARCHAR(2)    NOT NULL,
    cls_id          VARCHAR(2)    NOT NULL,
    cls_no          VARCHAR(20)   NOT NULL,
    class_prefix    VARCHAR(2),
    max_serial      VARCHAR(20),
    grp_code        VARCHAR(2),
    CONSTRAINT PK_MAX_CLASS_SERIAL PRIMARY KEY (doc_type_code, cls_id, cls_no)
);

-- What a job's run last committed (core/JobRunMarks.h): the run's number, as its log names it, and the
-- key of the last record it committed, written in that record's own transaction. After a kill the next
-- run tells by it whether the record its log names last was committed. A row lives while its run's log
-- is unfinished; only the program's jobs read it. On the shared server run_role is the role that wrote
-- the mark (its default), and a workstation's role reads and changes only its own marks (row security,
-- functions.pg.sql); a mark made before the column names none and is every role's.
CREATE TABLE IF NOT EXISTS job_run_mark (
    run_id          VARCHAR(36)   NOT NULL,
    last_key        VARCHAR(60),
    run_role        VARCHAR(63),
    CONSTRAINT PK_JOB_RUN_MARK PRIMARY KEY (run_id)
);
