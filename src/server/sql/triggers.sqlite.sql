-- The embedded database's triggers, run after the schema: rules the database keeps itself, whatever
-- program writes the rows. The shared server's are in functions.pg.sql.

-- A catalogue record stored new under a number takes away the import origin a record deleted there
-- before left behind (marc_origin): the import wizard must never take a stranger's record for its file's.
-- The wizard writes its own record's origin after the record, in the same transaction.
CREATE TRIGGER IF NOT EXISTS MARC_NEW_RECORD_CLEARS_ORIGIN AFTER INSERT ON marc
BEGIN
    DELETE FROM marc_origin WHERE marc_rec_no = NEW.marc_rec_no;
END;
