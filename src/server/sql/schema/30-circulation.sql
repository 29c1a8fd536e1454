-- Code tables of the circulation side, reader types and loan rules. Code lists ("01,02" or "*" for
-- all) name several codes in one column.

-- Lend grades; the grade's name is kept in remark.
CREATE TABLE IF NOT EXISTS lend_grd (
    lend_grd        VARCHAR(2)    NOT NULL,
    remark          VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_LEND_GRD PRIMARY KEY (lend_grd)
);

-- Violation types; the first four columns are read by position.
CREATE TABLE IF NOT EXISTS violate_code (
    volt_code       VARCHAR(2)    NOT NULL,
    volt_name       VARCHAR(60),
    remark          VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_VIOLATE_CODE PRIMARY KEY (volt_code)
);

CREATE TABLE IF NOT EXISTS circ_type_code (
    circ_type_code  VARCHAR(2)    NOT NULL,
    circ_type_name  VARCHAR(60),
    remark          VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_CIRC_TYPE_CODE PRIMARY KEY (circ_type_code)
);

-- The class numbers of each circulation type per scheme: class prefixes and numeric ranges
-- ("low-high"), separated by ",".
CREATE TABLE IF NOT EXISTS circ_type_sort (
    cls_id          VARCHAR(2)    NOT NULL,
    circ_type_code  VARCHAR(2)    NOT NULL,
    class           VARCHAR(255),
    CONSTRAINT PK_CIRC_TYPE_SORT PRIMARY KEY (cls_id, circ_type_code)
);

CREATE TABLE IF NOT EXISTS department (
    dep_id          VARCHAR(20)   NOT NULL,
    dep_name        VARCHAR(60),
    use_flag        VARCHAR(1),
    CONSTRAINT PK_DEPARTMENT PRIMARY KEY (dep_id)
);

CREATE TABLE IF NOT EXISTS limit_type (
    limit_type_code VARCHAR(2)    NOT NULL,
    limit_type_name VARCHAR(60),
    remark          VARCHAR(60),
    limit_use_flag  VARCHAR(1),
    CONSTRAINT PK_LIMIT_TYPE PRIMARY KEY (limit_type_code)
);

-- Reader types with their limits; reg_day and upt_day are the dates of entry and of the last
-- change, resp_wkr the operator.
CREATE TABLE IF NOT EXISTS reader_type (
    redr_type_code      VARCHAR(2)    NOT NULL,
    redr_type_name      VARCHAR(30),
    max_lend_qty        INTEGER,
    max_debt_amt        NUMERIC(12,2),
    max_preg_qty        INTEGER,
    max_preg_days       INTEGER,
    remark              VARCHAR(255),
    code_use_flag       VARCHAR(1),
    chk_validity_period VARCHAR(1),
    redr_attr_1         VARCHAR(1),   -- forced reservations allowed
    redr_attr_2         VARCHAR(1),   -- purchase suggestions allowed
    redr_attr_3         VARCHAR(1),
    reg_day             VARCHAR(10),
    upt_day             VARCHAR(10),
    resp_wkr            VARCHAR(4),
    CONSTRAINT PK_REDR_TYPE PRIMARY KEY (redr_type_code)
);

-- Loan rules: every statement names all 36 columns in this order.
CREATE TABLE IF NOT EXISTS circ_rule (
    rule_no             VARCHAR(10)   NOT NULL,
    rule_name           VARCHAR(50),
    time_unit           VARCHAR(1),   -- 'H' hours, 'D' days
    norm_term           INTEGER,
    limt_lend_qty       INTEGER,
    max_lend_qty        INTEGER,
    perg_ysno           VARCHAR(1),
    renew_ysno          VARCHAR(1),
    max_renew_times     INTEGER,
    renew_bef_exp_days  INTEGER,
    fst_renew_days      INTEGER,
    add_renew_days      INTEGER,
    preg_keep_days      INTEGER,
    min_use_days        INTEGER,
    use_bef_exp_days    INTEGER,
    use_aft_asback_days INTEGER,
    max_excd_times      INTEGER,
    fst_notice          INTEGER,
    snd_notice          INTEGER,
    thd_notice          INTEGER,
    unfine_ext_days     INTEGER,
    fst_fine_days       INTEGER,
    fst_fine_price      NUMERIC(12,2),
    other_fine_price    NUMERIC(12,2),
    tech_fee            NUMERIC(12,2),
    serv_fee            NUMERIC(12,2),
    fst_notice_no       VARCHAR(10),
    snd_notice_no       VARCHAR(10),
    thd_notice_no       VARCHAR(10),
    preg_notice_no      VARCHAR(10),
    keep_book_qty       INTEGER,
    renew_calc_flag     VARCHAR(1),   -- '0' from the renewal day, '1' from the due date
    rule_flag           VARCHAR(1),
    reg_day             VARCHAR(10),
    upt_day             VARCHAR(10),
    resp_wkr            VARCHAR(4),
    CONSTRAINT PK_CIRC_RULE PRIMARY KEY (rule_no)
);

-- Rule combinations, an ordered list: no is the position (1, 2 ...).
CREATE TABLE IF NOT EXISTS rule_comp (
    no                  INTEGER       NOT NULL,
    rule_no             VARCHAR(10),
    loca_code_c         VARCHAR(4000),
    circ_type_code_c    VARCHAR(4000),
    redr_type_code_c    VARCHAR(4000),
    r_dep_id            VARCHAR(4000),
    remark              VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS RULE_COMP_RULE ON rule_comp (rule_no);
-- A save of the list finds the rows it changes by their position and moves those below it.
CREATE INDEX IF NOT EXISTS RULE_COMP_NO ON rule_comp (no);

-- Loan limits per virtual branch; the three texts together identify a rule.
CREATE TABLE IF NOT EXISTS group_rule_comp (
    r_group_id          VARCHAR(4)    NOT NULL,
    redr_type_code_r    VARCHAR(4000),
    circ_type_code_r    VARCHAR(4000),
    max_lend_qty        INTEGER
);
CREATE INDEX IF NOT EXISTS GROUP_RULE_COMP_GROUP ON group_rule_comp (r_group_id);
