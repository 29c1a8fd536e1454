// The procedures the MARC import writes holdings through: an empty argument is stored as NULL, a
// number argument must be a number, and a row that stands already fails under the constraint name the
// error reporter turns into its message.
#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class HoldingsProceduresTest : public ConnectedBackendTest
{
protected:
    // Only the three values that matter to the test vary. The price goes in without quotes, so
    // "NULL" arrives as the keyword and "1" as a number; the other two are quoted here. The bar
    // code is the second parameter but fills %3, because it stands after the price in the
    // procedure's argument list.
    static QString copyCall(const QString& prop, const QString& barCode, const QString& price)
    {
        return QStringLiteral("insert_indi_acct '%1','','0000000001','',%2,'A','','','I1/1','2024','v.1','%3',"
                              "'2024-03-01','01','','CD','','ADM','','01','02'")
            .arg(prop, price, barCode);
    }
    // Reads the global gErrDesc, so it speaks for the call that failed last and has to be asked
    // before the next one. Upper case gives the lookup one spelling of the constraint name.
    static QString uniqueMessage() { return UniqueKeyMessage(gErrDesc.toUpper()); }
    // Every row of a select, its cells joined by "|".
    static QStringList allRows(const QString& sql)
    {
        // A failed select is reported but does not stop the test. Queries passed in turn NULL into
        // '<null>' themselves where it matters, since a joined row could not otherwise tell it
        // from an empty text.
        ResultShape result;
        EXPECT_EQ(LIB_DB_Select(sql, result), 0) << sql.toStdString() << ": " << gErrDesc.toStdString();
        QStringList rows;
        for (int r = 0; r < result.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < result.fieldCount(); ++c)
                cells << result.text(c, r);
            rows << cells.join(u'|');
        }
        return rows;
    }
};

TEST_P(HoldingsProceduresTest, EmptyArgumentsAreNullAndRepeatedRowsNameTheirKeys)
{
    // The steps build on one another: later calls collide with the rows stored by earlier ones,
    // and a call made after a failed one must still work.
    ASSERT_EQ(call("insert_call_no_lst 'I1/1','01','','02','0000000001',0,0,0,0,0,0"), 0) << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT COALESCE(lend_grd, '<null>'), circ_type_code, CAST(circ_times AS VARCHAR(5)) FROM "
                  "call_no_lst"),
        (QStringList { "<null>", "02", "0" }));
    // Same call number and scheme as the stored row but another record number, so the record does
    // not make the key distinct.
    EXPECT_EQ(call("insert_call_no_lst 'I1/1','01','','','0000000002',0,0,0,0,0,0"), -1);
    EXPECT_EQ(uniqueMessage(), QStringLiteral("E索书号重复!")) << gErrDesc.toStdString();
    // I1/2 is a new call number, so no duplicate can be the cause: the empty scheme becomes NULL
    // and is refused.
    EXPECT_EQ(call("insert_call_no_lst 'I1/2','','','','0000000002',0,0,0,0,0,0"), -1)
        << "a call number needs its scheme";

    ASSERT_EQ(call(copyCall("P1", "B1", "NULL")), 0) << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT COALESCE(CAST(price AS VARCHAR(20)), '<null>'), COALESCE(asord_no, '<null>'), resp_wkr, "
                  "get_mode_code FROM indi_acct"),
        (QStringList { "<null>", "<null>", "ADM", "02" }));
    // Each of these two calls repeats one key and takes a fresh value for the other, so the
    // message can come from that key alone: first P1 with a new bar code, then B1 with a new
    // property number.
    EXPECT_EQ(call(copyCall("P1", "B2", "1")), -1);
    EXPECT_EQ(uniqueMessage(), QStringLiteral("E财产号重复!")) << gErrDesc.toStdString();
    EXPECT_EQ(call(copyCall("P2", "B1", "1")), -1);
    EXPECT_EQ(uniqueMessage(), QStringLiteral("E条码号重复!")) << gErrDesc.toStdString();

    ASSERT_EQ(call("insert_item 'P1','0000000001','01','A','I1/1','B1','01','0','2024','v.1',12.5,'2024-03-01',0,0,"
                   "'','','','','','CD','','ADM'"),
        0)
        << gErrDesc.toStdString();
    // Finding the row by price = 12.5 also shows that the fraction was kept.
    EXPECT_EQ(row("SELECT book_lend_flag, COALESCE(cert_id, '<null>'), resp_wkr FROM item WHERE price = 12.5"),
        (QStringList { "0", "<null>", "ADM" }));
    // P3 and B3 are unused, which leaves the 'x' in the price's place as the reason for the
    // failure.
    EXPECT_EQ(call("insert_item 'P3','0000000001','01','A','I1/1','B3','01','0','2024','v.1','x','2024-03-01',0,0,"
                   "'','','','','','CD','','ADM'"),
        -1);
    EXPECT_TRUE(gErrDesc.contains(QStringLiteral("invalid number"), Qt::CaseInsensitive)) << gErrDesc.toStdString();
}

// The rows of many calls given together are stored as each call on its own stores its row: the same
// values, empty texts as NULL, numbers given as numbers or as text, across more rows than one insert
// takes; a row that fails fails them all and none stays.
TEST_P(HoldingsProceduresTest, RowsGivenTogetherAreStoredAsOneCallEachStoresThem)
{
    // The values stand in the order of the procedure's arguments. Record 0000000001 with n = 3
    // gives I1/03; the two digits make text order follow n, so 02 sorts before 10. Odd rows have
    // an empty lending grade, and the counters mix integers, doubles and a text.
    const auto callNumber = [](const QString& recno, int n) -> QVariantList {
        return { QStringLiteral("I%1/%2").arg(recno.right(1)).arg(n, 2, 10, QLatin1Char('0')), QStringLiteral("01"),
            n % 2 ? QString() : QStringLiteral("01"), QStringLiteral("02"), recno, qint64(0), qint64(n), 0.0, 2.0,
            QStringLiteral("3"), qint64(0) };
    };
    // The price goes through three forms: n = 0 gives NULL, n = 1 the number 13.5, n = 2 the text
    // "7". Every fourth row has an empty bar code, so several rows of one record share a NULL
    // there and must not count as duplicates.
    const auto copy = [](const QString& recno, int n) -> QVariantList {
        const QVariant price = n % 3 == 0 ? QVariant()
            : n % 3 == 1                  ? QVariant(12.5 + n)
                                          : QVariant(QStringLiteral("7"));
        return { QStringLiteral("P%1-%2").arg(recno.right(1)).arg(n, 2, 10, QLatin1Char('0')),
            n % 2 ? QString() : QStringLiteral("AS%1").arg(n), recno, QString(), price, QStringLiteral("A"), QString(),
            QString(), QStringLiteral("I1/%1").arg(n), QStringLiteral("2024"), QString(),
            n % 4 ? QStringLiteral("B%1-%2").arg(recno.right(1)).arg(n) : QString(), QStringLiteral("2024-03-01"),
            QStringLiteral("01"), QString(), QStringLiteral("CD"), QString(), QStringLiteral("ADM"),
            QStringLiteral("备注%1").arg(n), QStringLiteral("01"), QStringLiteral("02") };
    };
    // The property numbers are those the copies use, and the bar code is always filled. Odd rows
    // have the price 2.25 and no volume, even rows a volume and a NULL price.
    const auto item = [](const QString& recno, int n) -> QVariantList {
        return { QStringLiteral("P%1-%2").arg(recno.right(1)).arg(n, 2, 10, QLatin1Char('0')), recno,
            QStringLiteral("01"), QStringLiteral("A"), QStringLiteral("I1/%1").arg(n),
            QStringLiteral("B%1-%2").arg(recno.right(1)).arg(n), QStringLiteral("01"), QStringLiteral("0"),
            QStringLiteral("2024"), n % 2 ? QString() : QStringLiteral("v.1"), n % 2 ? QVariant(2.25) : QVariant(),
            QStringLiteral("2024-03-01"), qint64(0), qint64(n), QString(), QString(), QString(), QString(), QString(),
            QStringLiteral("CD"), QString(), QStringLiteral("ADM") };
    };
    // The patterns over n % 2, n % 3 and n % 4 come round together after 12 rows, so 25 rows hold
    // every mix of empty and filled values.
    constexpr int kRows = 25;
    const struct
    {
        const char* procedure;
        std::function<QVariantList(const QString&, int)> args;
        const char* stored; // the columns compared, and the key that orders them alike for both records
    } tables[] = {
        { "insert_call_no_lst", callNumber,
            "SELECT SUBSTR(call_no, 3), cls_id, COALESCE(lend_grd, '<null>'), circ_type_code, "
            "CAST(year_circ_times AS VARCHAR(20)), CAST(year_read_times AS VARCHAR(20)), "
            "CAST(year_preg_times AS VARCHAR(20)), CAST(circ_times AS VARCHAR(20)), CAST(read_times AS VARCHAR(20)), "
            "CAST(preg_times AS VARCHAR(20)) FROM call_no_lst WHERE marc_rec_no = '%1' ORDER BY call_no" },
        { "insert_indi_acct", copy,
            "SELECT SUBSTR(prop_no, 3), COALESCE(asord_no, '<null>'), COALESCE(CAST(price AS VARCHAR(20)), '<null>'), "
            "location, call_no, COALESCE(vol_peri, '<null>'), COALESCE(SUBSTR(bar_code, 3), '<null>'), in_date, "
            "attachment, resp_wkr, remark, carrier_code, get_mode_code FROM indi_acct WHERE marc_rec_no = '%1' "
            "ORDER BY prop_no" },
        { "insert_item", item,
            "SELECT SUBSTR(prop_no, 3), SUBSTR(bar_code, 3), book_lend_flag, COALESCE(vol_peri, '<null>'), "
            "COALESCE(CAST(price AS VARCHAR(20)), '<null>'), CAST(year_circ_times AS VARCHAR(20)), "
            "CAST(circ_times AS VARCHAR(20)), COALESCE(cert_id, '<null>'), attachment, resp_wkr FROM item "
            "WHERE marc_rec_no = '%1' ORDER BY prop_no" },
    };
    for (const auto& t : tables) {
        const QString procedure = QString::fromLatin1(t.procedure);
        QVector<QVariantList> together;
        for (int n = 0; n < kRows; ++n) {
            // Record 0000000001 gets its rows one call at a time and record 0000000002 gets the
            // same rows in one batch, so both sets stand side by side.
            ASSERT_EQ(LIB_DB_CallProcArgs(procedure, t.args(QStringLiteral("0000000001"), n)), 0)
                << gErrDesc.toStdString();
            together << t.args(QStringLiteral("0000000002"), n);
        }
        ASSERT_EQ(LIB_DB_CallProcRows(procedure, together), 0) << gErrDesc.toStdString();
        // The selects cut the first two characters from the keys, the letter and the record's
        // digit: P1-03 and P2-03 both become -03. Without that the two records could never compare
        // equal.
        const QString sql = QString::fromLatin1(t.stored);
        const QStringList alone = allRows(sql.arg(QStringLiteral("0000000001")));
        // Without the count, two empty results would pass as equal.
        EXPECT_EQ(alone.size(), kRows) << t.procedure;
        EXPECT_EQ(allRows(sql.arg(QStringLiteral("0000000002"))), alone) << t.procedure;

        // A row that fails, here the last of the second insert, fails the rows before it too.
        QVector<QVariantList> failing;
        for (int n = 0; n < kRows; ++n)
            failing << t.args(QStringLiteral("0000000003"), n);
        // Row 0 of record 0000000002 is already stored by the batch above, so its key is taken,
        // while the 24 rows before it are new and valid.
        failing.last() = t.args(QStringLiteral("0000000002"), 0);
        EXPECT_EQ(LIB_DB_CallProcRows(procedure, failing), -1) << t.procedure;
        // ORA-00001 is Oracle's code for a broken unique constraint; the error text must carry it
        // on both backends.
        EXPECT_TRUE(gErrDesc.contains(QStringLiteral("ORA-00001"))) << gErrDesc.toStdString();
        EXPECT_TRUE(allRows(sql.arg(QStringLiteral("0000000003"))).isEmpty()) << t.procedure;
    }
    // Index 4 is the price. Row 2 would hold the text "7" there, which is accepted, so the failure
    // comes from "x" not being a number and not from its being text. The valid row ahead of it
    // must vanish too, hence the count of 0.
    QVector<QVariantList> notANumber { copy(QStringLiteral("0000000004"), 1), copy(QStringLiteral("0000000004"), 2) };
    notANumber[1][4] = QStringLiteral("x");
    EXPECT_EQ(LIB_DB_CallProcRows(QStringLiteral("insert_indi_acct"), notANumber), -1);
    EXPECT_TRUE(gErrDesc.contains(QStringLiteral("invalid number"), Qt::CaseInsensitive)) << gErrDesc.toStdString();
    EXPECT_EQ(row("SELECT count(*) FROM indi_acct WHERE marc_rec_no = '0000000004'"), QStringList { "0" });
}

OSTREL_BOTH_BACKENDS(HoldingsProceduresTest);

} // namespace
