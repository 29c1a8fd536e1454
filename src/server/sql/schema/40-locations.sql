-- Holding locations, virtual branches and the library calendar.

-- Holding locations. location_dept copies the campus name, location_property holds the campus code
-- ("04" gifts and exchange), group_id the virtual branch; the three location lists name the
-- locations where an item of this one may be lent, returned and fined.
CREATE TABLE IF NOT EXISTS location_lst (
    location            VARCHAR(5)    NOT NULL,
    location_name       VARCHAR(50),
    short_loca_name     VARCHAR(6),
    location_address    VARCHAR(50),
    location_tele       VARCHAR(20),
    location_fax        VARCHAR(20),
    location_email      VARCHAR(50),
    contact             VARCHAR(20),
    location_dept       VARCHAR(20),
    lend_location       VARCHAR(4000),
    ret_location        VARCHAR(4000),
    fine_location       VARCHAR(4000),
    location_property   VARCHAR(3),
    circ_type           VARCHAR(2),
    group_id            VARCHAR(4),
    resp_wkr            VARCHAR(4),
    CONSTRAINT PK_LOCATION_LST PRIMARY KEY (location)
);

-- The order in which each business lists the locations: oper_type '0' acquisition, '1'
-- cataloguing, '2' holdings, '3' circulation, '4' serials, '5' the public catalogue; sequence is
-- the position as text ("000", "001" ...). A business's rows are replaced as a whole.
CREATE TABLE IF NOT EXISTS location_sort (
    location            VARCHAR(5)    NOT NULL,
    oper_type           VARCHAR(1)    NOT NULL,
    sequence            VARCHAR(4)
);

-- Campuses: locations in one place belong to one campus. "00" is the campus every new location
-- starts in (it is never deleted); "04", gifts and exchange, is a fixed pseudo-campus never stored.
-- take_location is the location where loans entrusted to the campus are picked up.
CREATE TABLE IF NOT EXISTS campus (
    campus_code         VARCHAR(2)    NOT NULL,
    campus_name         VARCHAR(20),
    campus_remark       VARCHAR(100),
    take_location       VARCHAR(5),
    CONSTRAINT PK_CAMPUS PRIMARY KEY (campus_code)
);

-- Virtual branches.
CREATE TABLE IF NOT EXISTS loca_group (
    group_id            VARCHAR(4)    NOT NULL,
    group_name          VARCHAR(60),
    use_flag            VARCHAR(1),
    CONSTRAINT PK_LOCA_GROUP PRIMARY KEY (group_id)
);

-- Opening times per location and weekday ("MON" .. "SUN"), each "hh:mm"; all "00:00" is closed.
CREATE TABLE IF NOT EXISTS open_time (
    location            VARCHAR(5)    NOT NULL,
    week                VARCHAR(3)    NOT NULL,
    morn_open_time      VARCHAR(5),
    morn_close_time     VARCHAR(5),
    aftn_open_time      VARCHAR(5),
    aftn_close_time     VARCHAR(5),
    even_open_time      VARCHAR(5),
    even_close_time     VARCHAR(5),
    CONSTRAINT PK_OPEN_TIME PRIMARY KEY (location, week)
);

-- Closing periods per location; loans falling due in one are extended by ext_days.
CREATE TABLE IF NOT EXISTS close_day (
    location            VARCHAR(5)    NOT NULL,
    close_bgn_day       VARCHAR(10)   NOT NULL,
    close_end_day       VARCHAR(10),
    ext_days            INTEGER,
    remark              VARCHAR(100),
    CONSTRAINT PK_CLOSE_DAY PRIMARY KEY (location, close_bgn_day)
);
