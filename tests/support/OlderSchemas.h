#pragma once

// Tables in the shapes earlier versions of the system made them, for the tests of the upgrades.
#include <QString>

// call_no_lst made again in the shape of the first versions (no key of its own for a record's copy),
// empty: the caller inserts its rows.
inline QString FirstVersionsCallNumbersTable()
{
    return QStringLiteral(
        "DROP TABLE call_no_lst;"
        "CREATE TABLE call_no_lst (call_no VARCHAR(40) NOT NULL, cls_id VARCHAR(2), lend_grd VARCHAR(2), "
        "circ_type_code VARCHAR(2), marc_rec_no VARCHAR(10) NOT NULL, year_circ_times INTEGER DEFAULT 0, "
        "year_read_times INTEGER DEFAULT 0, year_preg_times INTEGER DEFAULT 0, circ_times INTEGER DEFAULT 0, "
        "read_times INTEGER DEFAULT 0, preg_times INTEGER DEFAULT 0, CONSTRAINT PK_CALL_NO_LST PRIMARY KEY "
        "(call_no, marc_rec_no));");
}
