-- Functions the program's SQL calls that PostgreSQL does not have under these names (unistr it
-- has built in). The embedded database gets the same functions from the program itself.

CREATE OR REPLACE FUNCTION nvl(a text, b text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE(a, b) $$;

CREATE OR REPLACE FUNCTION nvl(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT COALESCE(a, b) $$;

CREATE OR REPLACE FUNCTION instr(s text, t text) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT strpos(s, t) $$;

CREATE OR REPLACE FUNCTION to_number(s text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT CAST(NULLIF(trim(s), '') AS numeric) $$;

-- dump(s, 16): "Typ=1 Len=n: hh,hh,..." over the text's UTF-16 bytes, high byte first, as a
-- national-character column is dumped; "NULL" for NULL.
CREATE OR REPLACE FUNCTION dump(s text, fmt integer DEFAULT 10) RETURNS text
    LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    bytes integer[] := '{}';
    code integer;
    hi integer;
    lo integer;
    parts text[];
    ch text;
BEGIN
    IF s IS NULL OR s = '' THEN
        RETURN 'NULL';
    END IF;
    FOREACH ch IN ARRAY regexp_split_to_array(s, '') LOOP
        code := ascii(ch);
        IF code > 65535 THEN
            hi := 55296 + ((code - 65536) >> 10);
            lo := 56320 + ((code - 65536) & 1023);
            bytes := bytes || ARRAY[hi >> 8, hi & 255, lo >> 8, lo & 255];
        ELSE
            bytes := bytes || ARRAY[code >> 8, code & 255];
        END IF;
    END LOOP;
    IF fmt = 16 THEN
        SELECT array_agg(to_hex(b)) INTO parts FROM unnest(bytes) AS b;
    ELSE
        SELECT array_agg(b::text) INTO parts FROM unnest(bytes) AS b;
    END IF;
    RETURN 'Typ=1 Len=' || cardinality(bytes) || ': ' || array_to_string(parts, ',');
END $$;
