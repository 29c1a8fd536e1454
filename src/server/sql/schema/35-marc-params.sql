-- MARC index parameters: which subfields feed which index group, the title summary's subfields and
-- the stopword lists. The program loads them at start-up.

-- One row per use (0 index group, 1 list-display group, 2 CNMARC short-index group, 3 USMARC
-- short-index mode), MARC type (0 to 3) and group. use_type and marc_type_id are compared with
-- quoted literals ('0'); stopword_flag 1 sends the group's terms through the stopword filter.
CREATE TABLE IF NOT EXISTS marc_idx_para (
    use_type            VARCHAR(1)    NOT NULL,
    marc_type_id        VARCHAR(1)    NOT NULL,
    marc_idx_grp        VARCHAR(2)    NOT NULL,
    marc_idx_grp_name   VARCHAR(32),
    stopword_flag       INTEGER,
    marc_field          VARCHAR(500)
);

-- The subfields whose values make up the title summary, by MARC type (0 CNMARC, 1 USMARC), in
-- serial order.
CREATE TABLE IF NOT EXISTS title_field (
    marc_type_id        VARCHAR(1)    NOT NULL,
    serial              INTEGER       NOT NULL,
    marc_field          VARCHAR(4),
    CONSTRAINT PK_TITLE_FIELD PRIMARY KEY (marc_type_id, serial)
);

-- The stopword lists in stopword_type order: the word list, the string list and two character
-- sets. At least the first three rows must exist.
CREATE TABLE IF NOT EXISTS stopword (
    stopword_cont       VARCHAR(4000),
    stopword_type       INTEGER       NOT NULL,
    CONSTRAINT PK_STOPWORD PRIMARY KEY (stopword_type)
);
