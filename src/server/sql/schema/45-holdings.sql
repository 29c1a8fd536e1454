-- Holdings and readers: tables that the circulation and cataloguing clients keep and this program
-- imports into, repairs and resets. Only some of their columns are read here; the others are
-- given the widths of the values the import writes. The counters grow with every loan and the copy
-- counts come from the other clients: they are BIGINT, which holds on the shared server all that
-- the embedded database's INTEGER holds.

-- Call numbers: call_no is the class number, the separator of system parameter 20 and the book
-- number. One call number stands once under a classification scheme (cls_id), and may stand under
-- two schemes; several call numbers may belong to one record. The six counters start at 0 (the
-- year's loans, reading-room uses and reservations of the title, then the same since the title
-- came). The columns stand in the order of the import's insert.
CREATE TABLE IF NOT EXISTS call_no_lst (
    marc_rec_no         VARCHAR(10),
    call_no             VARCHAR(40)   NOT NULL,
    cls_id              VARCHAR(2)    NOT NULL,
    lend_grd            VARCHAR(2),
    circ_type_code      VARCHAR(2),
    year_circ_times     BIGINT        DEFAULT 0,
    year_read_times     BIGINT        DEFAULT 0,
    year_preg_times     BIGINT        DEFAULT 0,
    circ_times          BIGINT        DEFAULT 0,
    read_times          BIGINT        DEFAULT 0,
    preg_times          BIGINT        DEFAULT 0,
    CONSTRAINT PK_CALL_NO_LST PRIMARY KEY (call_no, cls_id)
);
CREATE INDEX IF NOT EXISTS CALL_NO_LST_NO ON call_no_lst (call_no);
CREATE INDEX IF NOT EXISTS CALL_NO_LST_REC ON call_no_lst (marc_rec_no);

-- Circulation items, one per copy with a barcode, in the order of the import's arguments.
-- book_lend_flag '1' means on loan; the two counters are this year's loans and all loans. The
-- loan columns (reader, dates) are kept by the circulation client.
CREATE TABLE IF NOT EXISTS item (
    prop_no             VARCHAR(20)   NOT NULL,
    marc_rec_no         VARCHAR(10),
    carrier_code        VARCHAR(3),
    location            VARCHAR(5),
    call_no             VARCHAR(40),
    bar_code            VARCHAR(20),
    book_stat_code      VARCHAR(2),
    book_lend_flag      VARCHAR(1)    DEFAULT '0',
    year                VARCHAR(10),
    vol_peri            VARCHAR(60),
    price               NUMERIC(12,2),
    in_date             VARCHAR(10),
    year_circ_times     BIGINT        DEFAULT 0,
    circ_times          BIGINT        DEFAULT 0,
    cert_id             VARCHAR(20),
    lend_date           VARCHAR(19),
    ret_date            VARCHAR(10),
    preg_cert_id        VARCHAR(20),
    preg_date           VARCHAR(19),
    attachment          VARCHAR(60),
    remark              VARCHAR(255),
    resp_wkr            VARCHAR(4),
    CONSTRAINT PK_ITEM PRIMARY KEY (prop_no)
);
CREATE INDEX IF NOT EXISTS ITEM_BAR_CODE ON item (bar_code);
-- A reader's items lent and reserved, found when the reader's key moves.
CREATE INDEX IF NOT EXISTS ITEM_CERT_ID ON item (cert_id);
CREATE INDEX IF NOT EXISTS ITEM_PREG_CERT_ID ON item (preg_cert_id);

-- Readers by certificate number. debt_flag is the sum of the reader's open fines, year_lend_qty
-- the loans of this year.
CREATE TABLE IF NOT EXISTS reader (
    cert_id             VARCHAR(20)   NOT NULL,
    redr_name           VARCHAR(30),
    redr_type_code      VARCHAR(2),
    debt_flag           NUMERIC(12,2) DEFAULT 0,
    year_lend_qty       BIGINT        DEFAULT 0,
    CONSTRAINT PK_READER PRIMARY KEY (cert_id)
);

-- Copies, one row per property number, the 22 columns in the order the copy tools list them.
-- bar_code is unique among copies (INDI_BARCODE_IDX), so a copy whose number changes is written
-- under a temporary bar code until the old row is gone.
CREATE TABLE IF NOT EXISTS indi_acct (
    prop_no             VARCHAR(20)   NOT NULL,
    asord_no            VARCHAR(20),
    chk_batch_no        VARCHAR(20),
    price               NUMERIC(12,2),
    location            VARCHAR(5),
    dis_location        VARCHAR(5),
    fund_src_code       VARCHAR(10),
    bala_flag           VARCHAR(1),
    call_no             VARCHAR(40),
    year                VARCHAR(10),
    bar_code            VARCHAR(20),
    in_date             VARCHAR(10),
    book_stat_code      VARCHAR(2),
    rec_flag_upt_date   VARCHAR(10),
    attachment          VARCHAR(60),
    bala_ysno           VARCHAR(1),
    remark              VARCHAR(255),
    carrier_code        VARCHAR(3),
    get_mode_code       VARCHAR(2),
    vol_peri            VARCHAR(60),
    marc_rec_no         VARCHAR(10),
    resp_wkr            VARCHAR(4),
    CONSTRAINT PK_INDI_ACCT PRIMARY KEY (prop_no)
);
CREATE UNIQUE INDEX IF NOT EXISTS INDI_BARCODE_IDX ON indi_acct (bar_code);
CREATE INDEX IF NOT EXISTS INDI_ACCT_REC ON indi_acct (marc_rec_no);
CREATE INDEX IF NOT EXISTS INDI_ACCT_CALL_NO ON indi_acct (call_no);

-- Handover documents of the cataloguing client: one row per handed-over record of a batch.
-- cata_flag '3' marks a catalogued handover; an empty store_flag a record not yet stored.
CREATE TABLE IF NOT EXISTS transfer_doc (
    move_batch          VARCHAR(20),
    marc_rec_no         VARCHAR(10),
    cata_flag           VARCHAR(1),
    copys               BIGINT        DEFAULT 0,
    store_flag          VARCHAR(1),
    send_store_date     VARCHAR(10),
    remark              VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS TRANSFER_DOC_BATCH ON transfer_doc (move_batch);

-- Loans, one row per copy on loan: the copy, the loan rule it was lent under, the location that
-- lent it and the day it falls due ('YYYY-MM-DD').
CREATE TABLE IF NOT EXISTS lend_lst (
    prop_no             VARCHAR(20)   NOT NULL,
    cert_id             VARCHAR(20),
    rule_no_f           VARCHAR(10),
    lend_location       VARCHAR(5),
    due_day             VARCHAR(10)
);
CREATE INDEX IF NOT EXISTS LEND_LST_RULE ON lend_lst (rule_no_f);
CREATE INDEX IF NOT EXISTS LEND_LST_DUE ON lend_lst (lend_location, due_day);
-- A copy's loans and a reader's loans, read and moved one row at a time by the repair jobs.
CREATE INDEX IF NOT EXISTS LEND_LST_PROP_NO ON lend_lst (prop_no);
CREATE INDEX IF NOT EXISTS LEND_LST_CERT_ID ON lend_lst (cert_id);

-- Overdue fines of readers. debt_deal_flag '0' marks a fine not yet settled; a reader's
-- reader.debt_flag is the sum of those.
CREATE TABLE IF NOT EXISTS exceed_fine_lst (
    cert_id             VARCHAR(20)   NOT NULL,
    prop_no             VARCHAR(20),
    fine_amt            NUMERIC(12,2) DEFAULT 0,
    debt_deal_flag      VARCHAR(1)    DEFAULT '0',
    fine_date           VARCHAR(10),
    remark              VARCHAR(255)
);
CREATE INDEX IF NOT EXISTS EXCEED_FINE_READER ON exceed_fine_lst (cert_id);
-- A copy's fines, moved with the copy's number.
CREATE INDEX IF NOT EXISTS EXCEED_FINE_PROP_NO ON exceed_fine_lst (prop_no);
