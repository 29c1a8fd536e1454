-- @seed circ_type_code always
-- Circulation types 00 and 99 are kept by the program: 00 is the type of a class number that no
-- class range names.
INSERT INTO circ_type_code (circ_type_code, circ_type_name, remark, code_use_flag) VALUES
    ('00', '普通', NULL, '1'),
    ('99', '其他', NULL, '1')
ON CONFLICT DO NOTHING;

-- @seed violate_code always
-- Violation types 98 and 99 are kept by the program.
INSERT INTO violate_code (volt_code, volt_name, remark, code_use_flag) VALUES
    ('98', '系统保留', NULL, '1'),
    ('99', '其他', NULL, '1')
ON CONFLICT DO NOTHING;

-- @seed limit_type always
-- Restriction types 98 and 99 are kept by the program.
INSERT INTO limit_type (limit_type_code, limit_type_name, remark, limit_use_flag) VALUES
    ('98', '系统保留', NULL, '1'),
    ('99', '其他', NULL, '1')
ON CONFLICT DO NOTHING;
