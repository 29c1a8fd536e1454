-- Holdings and readers: tables that the circulation and cataloguing clients keep and this program
-- imports into, repairs and resets. Only some of their columns are read here; the others are
-- given the widths of the values the import writes.

-- Call numbers of a record: call_no is the class number, the separator of system parameter 20 and
-- the book number. Several records may share one call number; one record holds it once. The six
-- counters start at 0 (the year's loans, reading-room uses and reservations of the title, then the
-- same since the title came).
CREATE TABLE IF NOT EXISTS call_no_lst (
    call_no             VARCHAR(40)   NOT NULL,
    cls_id              VARCHAR(2),
    lend_grd            VARCHAR(2),
    circ_type_code      VARCHAR(2),
    marc_rec_no         VARCHAR(10)   NOT NULL,
    year_circ_times     INTEGER       DEFAULT 0,
    year_read_times     INTEGER       DEFAULT 0,
    year_preg_times     INTEGER       DEFAULT 0,
    circ_times          INTEGER       DEFAULT 0,
    read_times          INTEGER       DEFAULT 0,
    preg_times          INTEGER       DEFAULT 0,
    CONSTRAINT PK_CALL_NO_LST PRIMARY KEY (call_no, marc_rec_no)
);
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
    year_circ_times     INTEGER       DEFAULT 0,
    circ_times          INTEGER       DEFAULT 0,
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

-- Readers by certificate number. debt_flag is the sum of the reader's open fines, year_lend_qty
-- the loans of this year.
CREATE TABLE IF NOT EXISTS reader (
    cert_id             VARCHAR(20)   NOT NULL,
    redr_name           VARCHAR(30),
    redr_type_code      VARCHAR(2),
    debt_flag           NUMERIC(12,2) DEFAULT 0,
    year_lend_qty       INTEGER       DEFAULT 0,
    CONSTRAINT PK_READER PRIMARY KEY (cert_id)
);
