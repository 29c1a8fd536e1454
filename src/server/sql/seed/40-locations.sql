-- @seed campus
-- The campus of every new location; its name is copied into the location's row.
INSERT INTO campus (campus_code, campus_name, campus_remark, take_location) VALUES
    ('00', '总馆', NULL, NULL)
ON CONFLICT DO NOTHING;
