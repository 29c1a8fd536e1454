-- @seed doc_type_code always
-- Document type 99 is kept by the program: the editor never deletes it.
INSERT INTO doc_type_code (doc_type_code, doc_type_name, code_use_flag, doc_type_prop) VALUES
    ('99', '其他', '1', '0')
ON CONFLICT DO NOTHING;

-- @seed doc_type_code
-- doc_type_prop '1': a serial publication.
INSERT INTO doc_type_code (doc_type_code, doc_type_name, code_use_flag, doc_type_prop) VALUES
    ('01', '中文图书', '1', '0'),
    ('02', '中文期刊', '1', '1'),
    ('03', '西文图书', '1', '0'),
    ('04', '西文期刊', '1', '1'),
    ('05', '日文图书', '1', '0'),
    ('06', '俄文图书', '1', '0'),
    ('07', '中文报纸', '1', '1'),
    ('08', '学位论文', '1', '0'),
    ('09', '视听资料', '1', '0'),
    ('10', '电子资源', '1', '0');

-- @seed classifica_code
-- The schemes system parameter 13 chooses between; the class number stands in 690 or 692. The
-- others are listed for records that carry them and are not in use.
INSERT INTO classifica_code (cls_id, cls_name, marc_field, remark, code_use_flag) VALUES
    ('01', '中国图书馆分类法', '690a', NULL, '1'),
    ('02', '中国科学院图书馆图书分类法', '692a', NULL, '1'),
    ('03', '中国人民大学图书馆图书分类法', '694a', NULL, '0'),
    ('04', '杜威十进分类法', '676a', NULL, '0');

-- @seed carrier_code
INSERT INTO carrier_code (carrier_code, carrier_name, code_use_flag) VALUES
    ('001', '印刷型', '1'),
    ('002', '缩微制品', '1'),
    ('003', '录音带', '1'),
    ('004', '录像带', '1'),
    ('005', '光盘', '1'),
    ('006', '磁盘', '1'),
    ('007', '网络资源', '1');

-- @seed country_code
-- The codes of the country of publication in the records' 102 field, kept in upper case.
INSERT INTO country_code (country_code, country_name, code_use_flag) VALUES
    ('CN', '中国', '1'),
    ('HK', '中国香港', '1'),
    ('MO', '中国澳门', '1'),
    ('TW', '中国台湾', '1'),
    ('US', '美国', '1'),
    ('GB', '英国', '1'),
    ('JP', '日本', '1'),
    ('DE', '德国', '1'),
    ('FR', '法国', '1'),
    ('RU', '俄罗斯', '1'),
    ('KR', '韩国', '1'),
    ('CA', '加拿大', '1'),
    ('AU', '澳大利亚', '1'),
    ('SG', '新加坡', '1');

-- @seed language_code
-- The language codes of the records' 101 field, kept in upper case.
INSERT INTO language_code (lang_code, lang_name, code_use_flag) VALUES
    ('CHI', '汉语', '1'),
    ('ENG', '英语', '1'),
    ('JPN', '日语', '1'),
    ('RUS', '俄语', '1'),
    ('GER', '德语', '1'),
    ('FRE', '法语', '1'),
    ('KOR', '朝鲜语', '1'),
    ('SPA', '西班牙语', '1'),
    ('ITA', '意大利语', '1'),
    ('ARA', '阿拉伯语', '1'),
    ('MUL', '多语种', '1');

-- @seed money_type
-- Indicative rates; the library keeps them current in the base code editor.
INSERT INTO money_type (money_code, money_name, exchange_rate) VALUES
    ('0001', '人民币', 1.00),
    ('0002', '美元', 7.10),
    ('0003', '欧元', 7.80),
    ('0004', '英镑', 9.10),
    ('0005', '日元', 0.05),
    ('0006', '港元', 0.91);
