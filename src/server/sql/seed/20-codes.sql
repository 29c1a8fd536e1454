-- @seed doc_type_code always
-- Document type 99 is kept by the program: the editor never deletes it.
INSERT INTO doc_type_code (doc_type_code, doc_type_name, code_use_flag, doc_type_prop) VALUES
    ('99', '其他', '1', '0')
ON CONFLICT DO NOTHING;

-- @seed doc_type_code
INSERT INTO doc_type_code (doc_type_code, doc_type_name, code_use_flag, doc_type_prop) VALUES
    ('01', '中文图书', '1', '0'),
    ('02', '中文期刊', '1', '1');

-- @seed classifica_code
-- The schemes system parameter 13 chooses between; the class number stands in 690 or 692.
INSERT INTO classifica_code (cls_id, cls_name, marc_field, remark, code_use_flag) VALUES
    ('01', '中国图书馆分类法', '690a', NULL, '1'),
    ('02', '中国科学院图书馆图书分类法', '692a', NULL, '1');
