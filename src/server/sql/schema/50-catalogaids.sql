-- The cataloguing aids: the publisher register and the pinyin word list, which the cataloguing
-- client reads to fill in a publisher from an ISBN and to generate pinyin.

-- Publishers. A publisher is the pair (press_code, press_name): one code may stand for several
-- names. Values are kept as typed, blanks included; an optional field left empty holds one blank.
CREATE TABLE IF NOT EXISTS press (
    press_code      VARCHAR(10)   NOT NULL,
    press_name      VARCHAR(50)   NOT NULL,
    press_address   VARCHAR(50),
    press_postcode  VARCHAR(10),
    press_tele      VARCHAR(20),
    press_fax       VARCHAR(20),
    press_ftp       VARCHAR(50),
    url             VARCHAR(50),
    press_email     VARCHAR(50),
    cont_address    VARCHAR(50),
    reg_date        VARCHAR(10),
    country_code    VARCHAR(2),
    area_code       VARCHAR(10),
    remark          VARCHAR(255),
    CONSTRAINT PK_PRESS PRIMARY KEY (press_code, press_name)
);

-- Chinese phrases and their pinyin, both in lower case; id is a whole number written as text. An
-- empty phrase or pinyin is refused as a missing one.
CREATE TABLE IF NOT EXISTS word_lst (
    id              VARCHAR(40)   NOT NULL,
    zw              VARCHAR(28)   NOT NULL,
    py              VARCHAR(65)   NOT NULL,
    CONSTRAINT PK_WORD_LST PRIMARY KEY (id),
    CONSTRAINT CK_WORD_LST_ZW CHECK (zw <> ''),
    CONSTRAINT CK_WORD_LST_PY CHECK (py <> '')
);

-- The word search is a prefix LIKE on the phrase (the embedded database compares LIKE with case,
-- so this index serves it there; PostgreSQL gets a pattern index of its own).
CREATE INDEX IF NOT EXISTS WORD_LST_ZW ON word_lst (zw);

-- The book-number maxima generator reads the call numbers (45-holdings.sql) of one scheme and one
-- document type.
CREATE INDEX IF NOT EXISTS CALL_NO_LST_CLS ON call_no_lst (cls_id, call_no);
CREATE INDEX IF NOT EXISTS MARC_DOC_TYPE ON marc (doc_type_code);
