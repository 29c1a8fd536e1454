-- Code tables of the cataloguing side and the statistics types. A code table keeps a code, a name
-- and a use flag: '1' marks a code in use, and the program's lists and caches take only those.

CREATE TABLE IF NOT EXISTS doc_type_code (
    doc_type_code   VARCHAR(2)    NOT NULL,
    doc_type_name   VARCHAR(60),
    code_use_flag   VARCHAR(1),
    doc_type_prop   VARCHAR(1),   -- '1': a serial publication
    CONSTRAINT PK_DOC_TYPE_CODE PRIMARY KEY (doc_type_code)
);

-- Classification schemes; marc_field is the field that holds the scheme's class number.
CREATE TABLE IF NOT EXISTS classifica_code (
    cls_id          VARCHAR(2)    NOT NULL,
    cls_name        VARCHAR(60),
    marc_field      VARCHAR(20),
    remark          VARCHAR(255),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_CLASSIFICA_CODE PRIMARY KEY (cls_id)
);

CREATE TABLE IF NOT EXISTS carrier_code (
    carrier_code    VARCHAR(3)    NOT NULL,
    carrier_name    VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_CARRIER_CODE PRIMARY KEY (carrier_code)
);

CREATE TABLE IF NOT EXISTS country_code (
    country_code    VARCHAR(2)    NOT NULL,
    country_name    VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_COUNTRY_CODE PRIMARY KEY (country_code)
);

CREATE TABLE IF NOT EXISTS language_code (
    lang_code       VARCHAR(3)    NOT NULL,
    lang_name       VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_LANGUAGE_CODE PRIMARY KEY (lang_code)
);

-- Currencies (no use flag); exchange_rate is what one unit is worth in renminbi.
CREATE TABLE IF NOT EXISTS money_type (
    money_code      VARCHAR(4)    NOT NULL,
    money_name      VARCHAR(60),
    exchange_rate   NUMERIC(12,2),
    CONSTRAINT PK_MONEY_TYPE PRIMARY KEY (money_code)
);

-- Book-number groups; they exist where max_class_serial carries grp_code.
CREATE TABLE IF NOT EXISTS cls_group (
    grp_code        VARCHAR(3)    NOT NULL,
    grp_name        VARCHAR(60),
    CONSTRAINT PK_CLS_GROUP PRIMARY KEY (grp_code)
);

-- Acquisition modes (bought, donated ...), named by the copies' get_mode_code.
CREATE TABLE IF NOT EXISTS get_mode_code (
    get_mode_code   VARCHAR(10)   NOT NULL,
    get_mode_name   VARCHAR(60),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_GET_MODE_CODE PRIMARY KEY (get_mode_code)
);

-- Statistics types ("N01" the new-book classification template), their sub-classes and the class
-- numbers each sub-class takes per scheme (comp_cls: class codes separated by ",", ranges with "-").
CREATE TABLE IF NOT EXISTS stat_type_code (
    stat_type_code  VARCHAR(10)   NOT NULL,
    stat_type_name  VARCHAR(60),
    CONSTRAINT PK_STAT_TYPE_CODE PRIMARY KEY (stat_type_code)
);

CREATE TABLE IF NOT EXISTS stat_type_detl (
    stat_type_code  VARCHAR(10)   NOT NULL,
    sub_stat_code   VARCHAR(10)   NOT NULL,
    sub_stat_name   VARCHAR(30),
    code_use_flag   VARCHAR(1),
    CONSTRAINT PK_STAT_TYPE_DETL PRIMARY KEY (stat_type_code, sub_stat_code)
);

CREATE TABLE IF NOT EXISTS stat_cls_comp (
    stat_type_code  VARCHAR(10)   NOT NULL,
    sub_stat_code   VARCHAR(10)   NOT NULL,
    cls_id          VARCHAR(2)    NOT NULL,
    comp_cls        VARCHAR(2000)
);
CREATE INDEX IF NOT EXISTS STAT_CLS_COMP_TYPE ON stat_cls_comp (stat_type_code, sub_stat_code);

-- Statistics templates, read with DISTINCT.
CREATE TABLE IF NOT EXISTS stat_template (
    template_no     VARCHAR(10),
    template_name   VARCHAR(60),
    cls_id          VARCHAR(2)
);

-- Booksellers of the acquisition client, and the order in which it lists them for books
-- (oper_type '0') and serials ('1'). This program only looks whether they hold rows.
CREATE TABLE IF NOT EXISTS publish_busi (
    publ_code       VARCHAR(10)   NOT NULL,
    publ_name       VARCHAR(60),
    CONSTRAINT PK_PUBLISH_BUSI PRIMARY KEY (publ_code)
);

CREATE TABLE IF NOT EXISTS publish_sort (
    publ_code       VARCHAR(10)   NOT NULL,
    oper_type       VARCHAR(1)    NOT NULL,
    sequence        VARCHAR(4)
);
