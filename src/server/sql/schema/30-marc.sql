-- MARC records of the three families, their index rows and number registers, and the index
-- parameters.
--
-- Each family has the same shape (bibliographic marc*, copy-cataloguing asord_marc*, authority
-- au_marc*): a header row, data rows holding the record's ISO 2709 text in chunks of at most 2000
-- GBK bytes (three chunk columns per row, rows numbered by data_serial from 0, an unused chunk
-- NULL), index rows and a one-row number register. Chunks keep every blank, so the chunk columns
-- are variable-length. @MARC_CHUNK@ is the declared width of the chunk columns: 2000 when the text
-- is stored as GBK text, wider when it is stored as wide characters; the program tells the two
-- apart by the declared size of marc_data.marc03. @IDX_TERM@ is the width of the index terms:
-- terms are cut to 30 or 60 GBK bytes, and the program takes 60 when the column is declared wider
-- than 30 (than 60 in wide mode).
--
-- Column names of our own choosing:
-- - index rows: marc_idx_grp (the group code), marc_idx_field (the first four characters of the
--   field reference that gave the term) and marc_idx_cont (the term), the same names in all three
--   families; only the record-number column differs.
-- - asord_marc_extra1, asord_marc_extra2: two header columns of copy-cataloguing records that the
--   acquisition side fills; this program writes them empty.
-- - the number registers: one column marc_number in all three tables, a BIGINT on both databases: it
--   holds every ten-digit record number (a record's 001 may be up to 9999999999).
-- The summary columns (m_call_no ... m_isbn; m_classno ... m_seealso) make the header tables longer
-- than ten columns, which tells the program to keep them filled.

CREATE TABLE IF NOT EXISTS marc (
    marc_rec_no     VARCHAR(10)   NOT NULL,
    marc_type       VARCHAR(1),
    doc_type_code   VARCHAR(2),
    lang_code       VARCHAR(3),
    country_code    VARCHAR(2),
    marc_use_flag   VARCHAR(1),
    cata_oper       VARCHAR(4),
    cata_date       VARCHAR(10),
    m_call_no       VARCHAR(40),
    m_title         VARCHAR(100),
    m_author        VARCHAR(100),
    m_publisher     VARCHAR(100),
    m_pub_year      VARCHAR(20),
    m_isbn          VARCHAR(40),
    CONSTRAINT PK_MARC PRIMARY KEY (marc_rec_no)
);

CREATE TABLE IF NOT EXISTS marc_data (
    marc_rec_no     VARCHAR(10)   NOT NULL,
    data_serial     INTEGER       NOT NULL,
    marc01          VARCHAR(@MARC_CHUNK@),
    marc02          VARCHAR(@MARC_CHUNK@),
    marc03          VARCHAR(@MARC_CHUNK@),
    CONSTRAINT PK_MARC_DATA PRIMARY KEY (marc_rec_no, data_serial)
);

-- No unique key: a record may carry the same term twice.
CREATE TABLE IF NOT EXISTS marc_idx (
    marc_rec_no     VARCHAR(10)   NOT NULL,
    marc_idx_grp    VARCHAR(2),
    marc_idx_field  VARCHAR(4),
    marc_idx_cont   VARCHAR(@IDX_TERM@)
);
CREATE INDEX IF NOT EXISTS MARC_IDX_REC ON marc_idx (marc_rec_no);
CREATE INDEX IF NOT EXISTS MARC_IDX_TERM ON marc_idx (marc_idx_grp, marc_idx_cont);

CREATE TABLE IF NOT EXISTS marc_number (
    marc_number     BIGINT        NOT NULL
);

-- Where the import wizard's records came from: for each record it stored new, the digest of the file's
-- record as it stored it, without its number. Written in the record's own transaction and never changed
-- after, so that the wizard run again on the same file knows its record by it (under the file's number or
-- under a number of its own) whatever a cataloguer, a tool or a repair job has changed in the record since.
-- Only the wizard writes it; a record deleted since (by any program) leaves its row, which names the number
-- the file's record was stored under, where the wizard stores it again. A record stored new under a number,
-- by any client of the library, takes away the row its number holds: the database's own trigger on marc does
-- it (triggers.sqlite.sql, functions.pg.sql), so that the wizard never takes a stranger's record for its
-- file's. A record with no row (stored otherwise, or before the table) is known by its content as before.
CREATE TABLE IF NOT EXISTS marc_origin (
    marc_rec_no     VARCHAR(10)   NOT NULL,
    origin          VARCHAR(32)   NOT NULL,
    CONSTRAINT PK_MARC_ORIGIN PRIMARY KEY (marc_rec_no)
);
CREATE INDEX IF NOT EXISTS MARC_ORIGIN_ORIGIN ON marc_origin (origin);

CREATE TABLE IF NOT EXISTS asord_marc (
    asord_marc_rec_no VARCHAR(10) NOT NULL,
    marc_type       VARCHAR(1),
    doc_type_code   VARCHAR(2),
    lang_code       VARCHAR(3),
    country_code    VARCHAR(2),
    asord_marc_extra1 VARCHAR(20),
    asord_marc_extra2 VARCHAR(20),
    m_call_no       VARCHAR(40),
    m_title         VARCHAR(100),
    m_author        VARCHAR(100),
    m_publisher     VARCHAR(100),
    m_pub_year      VARCHAR(20),
    m_isbn          VARCHAR(40),
    CONSTRAINT PK_ASORD_MARC PRIMARY KEY (asord_marc_rec_no)
);

CREATE TABLE IF NOT EXISTS asord_marc_data (
    asord_marc_rec_no VARCHAR(10) NOT NULL,
    data_serial     INTEGER       NOT NULL,
    asord_marc01    VARCHAR(@MARC_CHUNK@),
    asord_marc02    VARCHAR(@MARC_CHUNK@),
    asord_marc03    VARCHAR(@MARC_CHUNK@),
    CONSTRAINT PK_ASORD_MARC_DATA PRIMARY KEY (asord_marc_rec_no, data_serial)
);

CREATE TABLE IF NOT EXISTS asord_marc_idx (
    asord_marc_rec_no VARCHAR(10) NOT NULL,
    marc_idx_grp    VARCHAR(2),
    marc_idx_field  VARCHAR(4),
    marc_idx_cont   VARCHAR(@IDX_TERM@)
);
CREATE INDEX IF NOT EXISTS ASORD_MARC_IDX_REC ON asord_marc_idx (asord_marc_rec_no);
CREATE INDEX IF NOT EXISTS ASORD_MARC_IDX_TERM ON asord_marc_idx (marc_idx_grp, marc_idx_cont);

CREATE TABLE IF NOT EXISTS asord_marc_number (
    marc_number     BIGINT        NOT NULL
);

CREATE TABLE IF NOT EXISTS au_marc (
    au_marc_rec_no  VARCHAR(10)   NOT NULL,
    marc_type       VARCHAR(1),
    doc_type_code   VARCHAR(2),
    lang_code       VARCHAR(3),
    country_code    VARCHAR(2),
    marc_use_flag   VARCHAR(1),
    cata_oper       VARCHAR(4),
    cata_date       VARCHAR(10),
    m_classno       VARCHAR(40),
    m_heading       VARCHAR(80),
    m_see           VARCHAR(40),
    m_seealso       VARCHAR(40),
    CONSTRAINT PK_AU_MARC PRIMARY KEY (au_marc_rec_no)
);

CREATE TABLE IF NOT EXISTS au_marc_data (
    au_marc_rec_no  VARCHAR(10)   NOT NULL,
    data_serial     INTEGER       NOT NULL,
    au_marc_01      VARCHAR(@MARC_CHUNK@),
    au_marc_02      VARCHAR(@MARC_CHUNK@),
    au_marc_03      VARCHAR(@MARC_CHUNK@),
    CONSTRAINT PK_AU_MARC_DATA PRIMARY KEY (au_marc_rec_no, data_serial)
);

CREATE TABLE IF NOT EXISTS au_marc_idx (
    au_marc_rec_no  VARCHAR(10)   NOT NULL,
    marc_idx_grp    VARCHAR(2),
    marc_idx_field  VARCHAR(4),
    marc_idx_cont   VARCHAR(@IDX_TERM@)
);
CREATE INDEX IF NOT EXISTS AU_MARC_IDX_REC ON au_marc_idx (au_marc_rec_no);
CREATE INDEX IF NOT EXISTS AU_MARC_IDX_TERM ON au_marc_idx (marc_idx_grp, marc_idx_cont);

CREATE TABLE IF NOT EXISTS au_marc_number (
    marc_number     BIGINT        NOT NULL
);

-- Index parameters, one row per use type, MARC type and group. use_type: 0 index group,
-- 1 list-display group, 2 CNMARC short-index group, 3 USMARC short-index mode. marc_type_id: 0
-- CNMARC, 1 USMARC, 2 CNMARC authority, 3 USMARC authority (0 in rows of use types 2 and 3).
-- marc_field: a comma-separated list of field references (200a, 200a+200e, 4611200a, or a tag alone for
-- list display), or for use types 2 and 3 the short-index mode (up to four characters). The
-- program compares use_type and marc_type_id with quoted literals and the editor with numbers, so
-- both are numeric. stopword_flag: 1 when the group's terms pass the stopword filter.
CREATE TABLE IF NOT EXISTS marc_idx_para (
    use_type        INTEGER       NOT NULL,
    marc_type_id    INTEGER       NOT NULL,
    marc_idx_grp    VARCHAR(2)    NOT NULL,
    marc_idx_grp_name VARCHAR(32),
    stopword_flag   INTEGER,
    marc_field      VARCHAR(500)
);
CREATE INDEX IF NOT EXISTS MARC_IDX_PARA_TYPE ON marc_idx_para (use_type, marc_type_id, marc_idx_grp);

-- The subfields whose values make up the title summary, in serial order (marc_type_id 0 CNMARC,
-- 1 USMARC).
CREATE TABLE IF NOT EXISTS title_field (
    marc_type_id    INTEGER       NOT NULL,
    serial          INTEGER       NOT NULL,
    marc_field      VARCHAR(4),
    CONSTRAINT PK_TITLE_FIELD PRIMARY KEY (marc_type_id, serial)
);

-- Stopwords, read in stopword_type order: 1 the word list (upper-case words separated by ","),
-- 2 the string list (strings separated by ","), 3 and 4 two character sets (every character in
-- them is deleted from terms). At least three rows must exist.
CREATE TABLE IF NOT EXISTS stopword (
    stopword_type   INTEGER       NOT NULL,
    stopword_cont   VARCHAR(2000),
    CONSTRAINT PK_STOPWORD PRIMARY KEY (stopword_type)
);
