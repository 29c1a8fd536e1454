-- Functions the program's SQL calls that PostgreSQL does not have under these names (unistr it
-- has built in). The embedded database gets the same functions from the program itself. Then the
-- triggers (the embedded database's are in triggers.sqlite.sql) and, at the end, the indexes only
-- PostgreSQL needs; this text runs after the schema.

CREATE OR REPLACE FUNCTION nvl(a text, b text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE(a, b) $$;

CREATE OR REPLACE FUNCTION nvl(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE(a, b) $$;

CREATE OR REPLACE FUNCTION instr(s text, t text) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.strpos(s, t) $$;

CREATE OR REPLACE FUNCTION to_number(s text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT CAST(NULLIF(trim(s), '') AS numeric) $$;

-- dump(s, 16): "Typ=1 Len=n: hh,hh,..." over the text's UTF-16 bytes, high byte first, as a
-- national-character column is dumped; "NULL" for NULL. A MARC load dumps twelve slices per data
-- row, most of them NULL: the language is plpgsql, whose plans last the session, and the characters
-- are read in one pass.
CREATE OR REPLACE FUNCTION dump_code_unit(u integer, fmt integer) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN fmt = 16 THEN to_hex(u >> 8) || ',' || to_hex(u & 255)
            ELSE (u >> 8)::text || ',' || (u & 255)::text END $$;

CREATE OR REPLACE FUNCTION dump(s text, fmt integer DEFAULT 10) RETURNS text
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF s IS NULL OR s = '' THEN
        RETURN 'NULL';
    END IF;
    RETURN (SELECT 'Typ=1 Len=' || sum(CASE WHEN code > 65535 THEN 4 ELSE 2 END) || ': '
        || string_agg(CASE WHEN code > 65535
                           THEN dump_code_unit(55296 + ((code - 65536) >> 10), fmt) || ','
                                || dump_code_unit(56320 + ((code - 65536) & 1023), fmt)
                           ELSE dump_code_unit(code, fmt) END, ',' ORDER BY ord)
        FROM (SELECT ascii(ch) AS code, ord FROM string_to_table(s, NULL) WITH ORDINALITY AS chars(ch, ord)) AS codes);
END $$;

-- A catalogue record stored new under a number takes away the import origin a record deleted there
-- before left behind (marc_origin): the import wizard must never take a stranger's record for its file's.
-- Every client of the library stores records, and the other clients know nothing of marc_origin: the
-- database does it, as the table's owner (a workstation's role may hold no right on marc_origin, and its
-- insert must not fail for it), with a path of its own, so that no session's search path, nor a table
-- another role made in a schema it names, can take the delete elsewhere. @SYSTEM_SCHEMA@ stands for the
-- system's schema. The wizard writes its own record's origin after the record, in the same transaction.
CREATE OR REPLACE FUNCTION marc_new_record_clears_origin() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = @SYSTEM_SCHEMA@, pg_temp AS $$
BEGIN
    DELETE FROM marc_origin WHERE marc_rec_no = NEW.marc_rec_no;
    RETURN NULL;
END $$;

CREATE OR REPLACE TRIGGER MARC_NEW_RECORD_CLEARS_ORIGIN AFTER INSERT ON marc
    FOR EACH ROW EXECUTE FUNCTION marc_new_record_clears_origin();

-- A prefix LIKE uses a plain index only under the C collation; the pattern index serves the word
-- search whatever collation the database was made with.
CREATE INDEX IF NOT EXISTS WORD_LST_ZW_PATTERN ON word_lst (zw text_pattern_ops);
-- The server's sessions and locks under the names the maintenance tools read. A session is a
-- server process: its serial is the second the process started, so that a number taken from the
-- list never names a later process that got the same id. The server does not know the client's
-- operating-system user. Only the sessions of this database are the system's: a server often holds
-- other libraries' databases, or other systems', whose sessions are none of the tools' business; and
-- only the clients' sessions are: the server's own processes (autovacuum workers) are no user's. The
-- server hides the kind of another role's session from a role without pg_read_all_stats: such a session is
-- a client's when it runs as a role, which the server's own processes never do.
CREATE OR REPLACE VIEW v$session AS
SELECT pid AS sid,
       floor(extract(epoch FROM backend_start))::bigint AS serial,
       usename::text AS username,
       state AS status,
       NULL::text AS osuser,
       COALESCE(client_hostname, host(client_addr)) AS machine,
       application_name AS program,
       to_char(backend_start, 'YYYY-MM-DD HH24:MI:SS') AS logon_time
FROM pg_stat_activity
WHERE datname = current_database()
  AND (backend_type = 'client backend' OR (backend_type IS NULL AND usesysid IS NOT NULL));

-- One row per lock a session of this database holds (request 0) or waits for (request 1). id1 names
-- what is locked, so a waiting row and the rows that hold the same thing share it.
CREATE OR REPLACE VIEW v$lock AS
SELECT pid AS sid,
       concat_ws(':', locktype, database, relation, page, tuple, virtualxid, transactionid,
                 classid, objid, objsubid) AS id1,
       CASE WHEN granted THEN mode END AS lmode,
       CASE WHEN granted THEN 0 ELSE 1 END AS request
FROM pg_locks
WHERE pid IN (SELECT pid FROM pg_stat_activity WHERE datname = current_database());

-- A job's run mark is the role's that wrote it: a workstation's role reads, moves on and removes only
-- its own runs' marks, and another computer's mark, which tells that computer's next run what its last
-- run committed, is out of its reach (deleted, that run would store its records again). The owner, who
-- runs ostrel-initdb, is not held by it. A mark made before marks named their role names none.
ALTER TABLE job_run_mark ALTER COLUMN run_role SET DEFAULT current_user;
ALTER TABLE job_run_mark ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS job_run_mark_own ON job_run_mark;
CREATE POLICY job_run_mark_own ON job_run_mark
    USING (run_role IS NULL OR run_role = current_user) WITH CHECK (run_role = current_user);
