// The publisher procedures and the constraints of the word list, on both backends.
#include "catalogaids/CatalogAidRules.h"
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class CatalogAidProceduresTest : public ConnectedBackendTest
{
protected:
    // A call of its own transaction, as the dialog makes it.
    short call(const QString& text) { return callInOwnTransaction(text, 1); }
};

const QString kPublisher = QStringLiteral(
    "'7-01','人民出版社','北京','100000','010-1','010-2','ftp.x','www.x','a@x','朝阳','2001-02-03','CN','11','说明'");

} // namespace

TEST_P(CatalogAidProceduresTest, InsertAndUpdateAPublisherByItsOldPair)
{
    ASSERT_EQ(call(QStringLiteral("insert_press ") + kPublisher), 0) << gErrDesc.toStdString();
    ASSERT_EQ(
        call(QStringLiteral("insert_press '7-01','人民文学',' ',' ',' ',' ',' ',' ',' ',' ',' ','CN',' ',' '")), 0)
        << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT press_name || '|' || press_address || '|' || reg_date FROM press "
                                    "WHERE press_code = '7-01' ORDER BY press_name")),
        (QStringList { "人民出版社|北京|2001-02-03", "人民文学| |" }));

    // The same pair again is refused by the key.
    EXPECT_EQ(call(QStringLiteral("insert_press ") + kPublisher), -1);
    EXPECT_EQ(gOraCode, 1);
    EXPECT_TRUE(gErrDesc.toUpper().contains(QLatin1String("PK_PRESS"))) << gErrDesc.toStdString();

    // Code and name change together: the row of the old pair takes them, the other row stays.
    ASSERT_EQ(
        call(QStringLiteral("update01_press '7-09','新名','上海','200000',' ',' ',' ',' ',' ',' ',' ','US',' ',' ',"
                            "'7-01','人民出版社'")),
        0)
        << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT press_code || '|' || press_name || '|' || country_code FROM press "
                                    "ORDER BY press_code, press_name")),
        (QStringList { "7-01|人民文学|CN", "7-09|新名|US" }));

    // A change onto another registered pair is refused by the key.
    EXPECT_EQ(call(QStringLiteral("update01_press '7-09','新名',' ',' ',' ',' ',' ',' ',' ',' ',' ','CN',' ',' ',"
                                  "'7-01','人民文学'")),
        -1);
    EXPECT_EQ(gOraCode, 1);

    // No row has the old pair (changed or deleted elsewhere): an error, nothing written.
    EXPECT_EQ(call(QStringLiteral("update01_press '7-20','X',' ',' ',' ',' ',' ',' ',' ',' ',' ','CN',' ',' ',"
                                  "'7-01','人民出版社'")),
        -1);
    EXPECT_EQ(gOraCode, 20001);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM press WHERE press_code = '7-20'")), QStringList { "0" });
}

// The window's call stores every value as typed: blanks around the code, a quote inside the name.
TEST_P(CatalogAidProceduresTest, APublisherIsStoredAsTyped)
{
    QStringList values(14, QStringLiteral(" "));
    values[0] = QStringLiteral(" 7-01 ");
    values[1] = QStringLiteral("O'Reilly");
    values[11] = QStringLiteral("CN");
    ASSERT_EQ(call(InsertPressCall(values)), 0) << gErrDesc.toStdString();
    EXPECT_EQ(column(QStringLiteral("SELECT '[' || press_code || ']' || press_name || '|' || country_code FROM press")),
        QStringList { "[ 7-01 ]O'Reilly|CN" });
}

TEST_P(CatalogAidProceduresTest, TheWordListRefusesAMissingPhraseOrPinyinAndATakenSerial)
{
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES('1','中国','zhong guo')")), 0)
        << gErrDesc.toStdString();
    const struct
    {
        const char* sql;
        int oraCode;
    } refused[] = {
        { "INSERT INTO word_lst(id,zw,py) VALUES('1','中华','zhong hua')", 1 },
        { "INSERT INTO word_lst(id,zw,py) VALUES('2','','zhong')", 2290 },
        { "INSERT INTO word_lst(id,zw,py) VALUES('2','中','')", 2290 },
        { "INSERT INTO word_lst(id,zw,py) VALUES('2',NULL,'zhong')", 1400 },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        EXPECT_EQ(LIB_DB_Execute(QString::fromUtf8(r.sql)), -1);
        EXPECT_EQ(gOraCode, r.oraCode) << gErrDesc.toStdString();
    }
    EXPECT_TRUE(LIB_DB_Execute(QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES('1','x','y')")) == -1
        && gErrDesc.toUpper().contains(QLatin1String("PK_WORD_LST")))
        << gErrDesc.toStdString();
    // The search's prefix LIKE compares with case on both backends.
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO word_lst(id,zw,py) VALUES('2','abc','a b c')")), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM word_lst WHERE zw like 'AB%'")), QStringList {});
    EXPECT_EQ(column(QStringLiteral("SELECT MAX(TO_NUMBER(id)) FROM word_lst")), QStringList { "2" });
}

TEST_P(CatalogAidProceduresTest, BookNumberMaximaAreInsertedChangedByTheirKeysAndDeleted)
{
    const auto maxima = [this] {
        return column(QStringLiteral("SELECT doc_type_code || cls_id || '|' || cls_no || '|' || max_serial "
                                     "FROM max_class_serial ORDER BY doc_type_code, cls_id, cls_no"));
    };
    const auto mode0 = [](const QString& text) {
        LIB_DB_BeginTrans();
        if (LIB_DB_CallProc(text, 0) != 0) {
            LIB_DB_Rollback();
            return short(-1);
        }
        return LIB_DB_CommitTrans();
    };
    ASSERT_EQ(mode0(QStringLiteral("INSERT_max_class_serial '01','01','TP3','','12'")), 0) << gErrDesc.toStdString();
    ASSERT_EQ(mode0(QStringLiteral("INSERT_max_class_serial '01','02','TP3','','7'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(mode0(QStringLiteral("INSERT_max_class_serial '01','01','TP3','','99'")), -1);
    EXPECT_EQ(gOraCode, 1);
    EXPECT_TRUE(gErrDesc.toUpper().contains(QLatin1String("PK_MAX_CLASS_SERIAL"))) << gErrDesc.toStdString();

    // The old maximum is no condition; an empty one is accepted.
    EXPECT_EQ(mode0(QStringLiteral("UPDATE01_max_class_serial '01','01','TP3','','','13'")), 0)
        << gErrDesc.toStdString();
    EXPECT_EQ(mode0(QStringLiteral("UPDATE01_max_class_serial '01','01','TP31','','12','1'")), -1);
    EXPECT_EQ(gOraCode, 20002);
    EXPECT_EQ(maxima(), (QStringList { "0101|TP3|13", "0102|TP3|7" }));

    EXPECT_EQ(mode0(QStringLiteral("DELETE01_max_class_serial '01','02','TP3'")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(maxima(), QStringList { "0101|TP3|13" });
}

TEST_P(CatalogAidProceduresTest, TheWordSearchUsesThePhraseIndex)
{
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    const bool pg = conn->backend() == db::Backend::Postgres;
    if (pg) { // the test table is tiny: make the planner show whether an index can serve at all
        ASSERT_TRUE(conn->exec(QStringLiteral("SET enable_seqscan = off")));
    }
    db::RowSet plan;
    ASSERT_TRUE(conn->query(QStringLiteral("%1 SELECT id,zw,py FROM word_lst WHERE zw like '中华%' ORDER BY LENGTH(zw)")
                                .arg(pg ? QStringLiteral("EXPLAIN") : QStringLiteral("EXPLAIN QUERY PLAN")),
        plan))
        << conn->lastError().toStdString();
    QString text;
    for (const auto& row : plan.rows)
        for (const QVariant& cell : row)
            text += cell.toString() + QLatin1Char(' ');
    EXPECT_TRUE(
        text.contains(pg ? QStringLiteral("word_lst_zw_pattern") : QStringLiteral("WORD_LST_ZW"), Qt::CaseInsensitive))
        << text.toStdString();
}

OSTREL_BOTH_BACKENDS(CatalogAidProceduresTest);
