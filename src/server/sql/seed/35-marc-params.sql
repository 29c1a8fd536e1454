-- @seed stopword
-- The four stopword rows the index builder expects; the library fills in its own lists.
INSERT INTO stopword (stopword_cont, stopword_type) VALUES
    ('A,AN,THE', 1),
    (NULL, 2),
    (NULL, 3),
    (NULL, 4);
