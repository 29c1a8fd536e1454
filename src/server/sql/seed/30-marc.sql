-- Starting index parameters of a new library: index groups and list-display groups for the four
-- MARC types, the short-index settings, the title fields and the stopwords. Groups are numbered so
-- that their rank in code order is the row the summary columns read: for bibliographic types 2 the
-- author, 4 the ISBN, 6 the copy-cataloguing call number (class number), 7 the call number, 8 the
-- publisher, 10 the year; for authority types 1 the heading, 2 see, 3 see also, 4 the class number.
-- @seed marc_idx_para
INSERT INTO marc_idx_para (use_type, marc_type_id, marc_idx_grp, marc_idx_grp_name, stopword_flag, marc_field) VALUES
    (0, 0, '01', '题名', 1, '200a,200A,200e,200i,4611200a'),
    (0, 0, '02', '其他题名', 1, '510a,517a,540a,541a'),
    (0, 0, '03', '责任者', 0, '200f,200g,701a,702a,711a,712a'),
    (0, 0, '04', '主题词', 0, '606a,600a,601a,607a,610a'),
    (0, 0, '05', 'ISBN', 0, '010a'),
    (0, 0, '06', 'ISSN', 0, '011a'),
    (0, 0, '07', '分类号', 0, '690a,692a,694a'),
    (0, 0, '08', '索书号', 0, '905a'),
    (0, 0, '09', '出版者', 0, '210c'),
    (0, 0, '10', '丛编', 1, '225a,410a'),
    (0, 0, '11', '出版年', 0, '210d'),
    (0, 1, '01', '题名', 1, '245a,245b'),
    (0, 1, '02', '其他题名', 1, '246a,740a,130a,240a'),
    (0, 1, '03', '责任者', 0, '100a,110a,111a,700a,710a,711a'),
    (0, 1, '04', '主题词', 0, '650a,600a,610a,611a,630a,651a'),
    (0, 1, '05', 'ISBN', 0, '020a'),
    (0, 1, '06', 'ISSN', 0, '022a'),
    (0, 1, '07', '分类号', 0, '050a,082a,060a'),
    (0, 1, '08', '索书号', 0, '905a,090a,099a'),
    (0, 1, '09', '出版者', 0, '260b,264b'),
    (0, 1, '10', '丛编', 1, '440a,490a,830a'),
    (0, 1, '11', '出版年', 0, '260c,264c'),
    (0, 2, '01', '控制号', 0, '035a'),
    (0, 2, '02', '规范标目', 0, '200a,210a,215a,220a,230a,250a'),
    (0, 2, '03', '单纯参见', 0, '400a,410a,415a,420a,430a,450a'),
    (0, 2, '04', '相关参见', 0, '500a,510a,515a,520a,530a,550a'),
    (0, 2, '05', '分类号', 0, '686a,675a'),
    (0, 3, '01', '控制号', 0, '010a,035a'),
    (0, 3, '02', '规范标目', 0, '100a,110a,111a,130a,150a,151a'),
    (0, 3, '03', '单纯参见', 0, '400a,410a,411a,430a,450a,451a'),
    (0, 3, '04', '相关参见', 0, '500a,510a,511a,530a,550a,551a'),
    (0, 3, '05', '分类号', 0, '053a,083a'),
    (1, 0, '01', '题名', 1, '200a'),
    (1, 0, '02', '其他题名', 1, '517a,510a'),
    (1, 0, '03', '责任者', 0, '200f,701a,711a'),
    (1, 0, '04', '主题词', 0, '606a,600a,610a'),
    (1, 0, '05', 'ISBN', 0, '010a'),
    (1, 0, '06', 'ISSN', 0, '011a'),
    (1, 0, '07', '分类号', 0, '690a'),
    (1, 0, '08', '索书号', 0, '905a'),
    (1, 0, '09', '出版者', 0, '210c'),
    (1, 0, '10', '丛编', 1, '225a'),
    (1, 0, '11', '出版年', 0, '210d'),
    (1, 1, '01', '题名', 1, '245a'),
    (1, 1, '02', '其他题名', 1, '246a,740a'),
    (1, 1, '03', '责任者', 0, '100a,110a,111a,245c'),
    (1, 1, '04', '主题词', 0, '650a,600a,610a'),
    (1, 1, '05', 'ISBN', 0, '020a'),
    (1, 1, '06', 'ISSN', 0, '022a'),
    (1, 1, '07', '分类号', 0, '050a,082a'),
    (1, 1, '08', '索书号', 0, '905a,090a,099a'),
    (1, 1, '09', '出版者', 0, '260b,264b'),
    (1, 1, '10', '丛编', 1, '490a,440a'),
    (1, 1, '11', '出版年', 0, '260c,264c'),
    (1, 2, '01', '控制号', 0, '001'),
    (1, 2, '02', '规范标目', 0, '200a,210a,215a,220a,230a,250a'),
    (1, 2, '03', '单纯参见', 0, '400a,410a,415a,420a,430a,450a'),
    (1, 2, '04', '相关参见', 0, '500a,510a,515a,520a,530a,550a'),
    (1, 2, '05', '分类号', 0, '686a,675a'),
    (1, 3, '01', '控制号', 0, '001'),
    (1, 3, '02', '规范标目', 0, '100a,110a,111a,130a,150a,151a'),
    (1, 3, '03', '单纯参见', 0, '400a,410a,411a,430a,450a,451a'),
    (1, 3, '04', '相关参见', 0, '500a,510a,511a,530a,550a,551a'),
    (1, 3, '05', '分类号', 0, '053a,083a'),
    (2, 0, '01', '特色索引', 0, '2A11'),
    (3, 0, '02', '特色索引', 0, '1111');

-- @seed title_field
INSERT INTO title_field (marc_type_id, serial, marc_field) VALUES
    (0, 1, '200a'), (0, 2, '200e'), (0, 3, '200h'), (0, 4, '200i'),
    (1, 1, '245a'), (1, 2, '245b'), (1, 3, '245n'), (1, 4, '245p');

-- Word list; no string list; ASCII punctuation; full-width punctuation.
-- @seed stopword
INSERT INTO stopword (stopword_type, stopword_cont) VALUES
    (1, 'A,AN,THE,OF,AND,IN,ON,AT,TO,FOR,BY,WITH,FROM'),
    (2, NULL),
    (3, '!"#$%&''()*+,-./:;<=>?@[\]^_`{|}~'),
    (4, '，。、；：？！“”‘’（）《》〈〉【】［］—…·「」『』');

-- @seed marc_number
INSERT INTO marc_number (marc_number) VALUES (0);

-- @seed asord_marc_number
INSERT INTO asord_marc_number (marc_number) VALUES (0);

-- @seed au_marc_number
INSERT INTO au_marc_number (marc_number) VALUES (0);
