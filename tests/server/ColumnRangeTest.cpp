// The range of every number column of the schema, on both databases. The embedded database's INTEGER
// holds 64 bits whatever the declared type; the shared server holds what the type declares. So each
// number column is listed here with where its values come from: a column whose values come from outside
// the program or grow (record-number registers, loan counters, the other clients' copy counts) must hold
// what the embedded database holds, on both; any other column holds its declared range on both, and the
// program keeps what it writes there to that range (its boxes, procedures and imports refuse the rest).
// A number column the table does not list fails the test: the next column cannot differ unnoticed.
#include "core/LibDb.h"
#include "core/StoredNumbers.h"
#include "platform/text/PlainNumbers.h"
#include "server/ColumnLimits.h"
#include "server/WholeRangeColumns.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

enum class Values
{
    Declared, // kept to the declared range by the program (the named place refuses the rest)
    Whole, // from outside or growing: every value the embedded database's INTEGER holds
};

struct ColumnRange
{
    const char* table;
    const char* column;
    Values values;
    const char* keptBy; // for Declared: where the program refuses a value past the range
};

// The table over the schema.
const ColumnRange kColumns[] = {
    { "sys_schema_version", "version", Values::Declared, "ostrel-initdb, which writes its own version" },
    { "money_type", "exchange_rate", Values::Declared, "the code-table grid's number cell and XT_money_type" },
    { "reader_type", "max_lend_qty", Values::Declared, "the reader-type dialog's boxes and its procedures" },
    { "reader_type", "max_debt_amt", Values::Declared, "the reader-type dialog's boxes and its procedures" },
    { "reader_type", "max_preg_qty", Values::Declared, "the reader-type dialog's boxes and its procedures" },
    { "reader_type", "max_preg_days", Values::Declared, "the reader-type dialog's boxes and its procedures" },
    { "circ_rule", "norm_term", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "limt_lend_qty", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "max_lend_qty", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "max_renew_times", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "renew_bef_exp_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "fst_renew_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "add_renew_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "preg_keep_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "min_use_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "use_bef_exp_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "use_aft_asback_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "max_excd_times", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "fst_notice", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "snd_notice", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "thd_notice", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "unfine_ext_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "fst_fine_days", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "fst_fine_price", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "other_fine_price", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "tech_fee", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "serv_fee", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "circ_rule", "keep_book_qty", Values::Declared, "the loan-rule editor and LT_circ_rule" },
    { "rule_comp", "no", Values::Declared, "positions the rule-combination list numbers 1, 2 ..." },
    { "group_rule_comp", "max_lend_qty", Values::Declared, "the virtual-branch limit dialog's box" },
    { "marc_data", "data_serial", Values::Declared, "a record's data rows, numbered from 0" },
    { "asord_marc_data", "data_serial", Values::Declared, "a record's data rows, numbered from 0" },
    { "au_marc_data", "data_serial", Values::Declared, "a record's data rows, numbered from 0" },
    { "marc_number", "marc_number", Values::Whole, nullptr },
    { "asord_marc_number", "marc_number", Values::Whole, nullptr },
    { "au_marc_number", "marc_number", Values::Whole, nullptr },
    { "marc_idx_para", "use_type", Values::Declared, "the index-definition editor's codes 0 to 3" },
    { "marc_idx_para", "marc_type_id", Values::Declared, "the index-definition editor's codes 0 to 3" },
    { "marc_idx_para", "stopword_flag", Values::Declared, "the index-definition editor's tick" },
    { "title_field", "marc_type_id", Values::Declared, "the seed's codes 0 and 1" },
    { "title_field", "serial", Values::Declared, "the seed's order of summary fields" },
    { "stopword", "stopword_type", Values::Declared, "the seed's four lists" },
    { "close_day", "ext_days", Values::Declared, "the closing-day dialog (0 to 99) and XT_close_day" },
    { "call_no_lst", "year_circ_times", Values::Whole, nullptr },
    { "call_no_lst", "year_read_times", Values::Whole, nullptr },
    { "call_no_lst", "year_preg_times", Values::Whole, nullptr },
    { "call_no_lst", "circ_times", Values::Whole, nullptr },
    { "call_no_lst", "read_times", Values::Whole, nullptr },
    { "call_no_lst", "preg_times", Values::Whole, nullptr },
    { "item", "price", Values::Declared, "the import of copies and insert_item" },
    { "item", "year_circ_times", Values::Whole, nullptr },
    { "item", "circ_times", Values::Whole, nullptr },
    { "reader", "debt_flag", Values::Declared, "the debt repair refuses a sum past it" },
    { "reader", "year_lend_qty", Values::Whole, nullptr },
    { "indi_acct", "price", Values::Declared, "the import of copies and insert_indi_acct" },
    { "transfer_doc", "copys", Values::Whole, nullptr },
    { "exceed_fine_lst", "fine_amt", Values::Declared, "the circulation client's fines; the program only sums them" },
};

const ColumnRange* listed(const QString& table, const QString& column)
{
    for (const ColumnRange& c : kColumns) {
        if (table == QLatin1String(c.table) && column == QLatin1String(c.column))
            return &c;
    }
    return nullptr;
}

// What the embedded database's INTEGER holds, and the ten-digit record numbers among it.
const QStringList kWholeValues { QStringLiteral("9999999999"), QStringLiteral("2147483648"),
    QStringLiteral("9223372036854775807"), QStringLiteral("-9223372036854775807") };

// Every number column of the program's database, by "table.column", as the program reads it.
std::map<QString, NumberColumn> numberColumns(TestDatabase& database)
{
    std::map<QString, NumberColumn> found;
    auto conn = database.openConnection();
    EXPECT_TRUE(conn);
    if (!conn)
        return found;
    for (const QString& table : conn->tableNames()) {
        QHash<QString, NumberColumn> columns;
        EXPECT_EQ(ReadNumberColumns(table, columns), 0) << table.toStdString();
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            found[table + u'.' + it.key()] = it.value();
    }
    return found;
}

// The columns of the table that must hold a value (NOT NULL), with a value each takes.
QStringList requiredValues(db::Connection& conn, const QString& table, const QString& except, QStringList* columns)
{
    db::RowSet rs;
    const bool pg = conn.backend() == db::Backend::Postgres;
    const QString sql = pg ? QStringLiteral("SELECT lower(column_name), data_type FROM information_schema.columns "
                                            "WHERE table_schema = current_schema() AND table_name = ? AND "
                                            "is_nullable = 'NO'")
                           : QStringLiteral("SELECT lower(name), lower(type) FROM pragma_table_info(?) WHERE \"notnull\"");
    EXPECT_TRUE(conn.query(sql, rs, { table })) << conn.lastError().toStdString();
    QStringList values;
    for (const QVariantList& row : std::as_const(rs.rows)) {
        const QString column = row.value(0).toString();
        if (column == except)
            continue;
        *columns << column;
        values << (NumberColumnOfType(row.value(1).toString()) ? QStringLiteral("0") : QStringLiteral("'X'"));
    }
    return values;
}

// The value stored in the column and read back, in plain digits; "refused: <error>" when the database
// refused it. Nothing stays: the table's rows are back as they were.
QString storedAndReadBack(db::Connection& conn, const QString& table, const QString& column, const QString& value)
{
    QStringList columns { column };
    const QStringList values = QStringList { value } + requiredValues(conn, table, column, &columns);
    EXPECT_TRUE(conn.begin());
    QString result;
    db::RowSet rs;
    if (!conn.exec(QStringLiteral("DELETE FROM %1").arg(table))
        || !conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), values.join(u',')))
        || !conn.query(QStringLiteral("SELECT %1 FROM %2").arg(column, table), rs))
        result = QStringLiteral("refused: ") + conn.lastError();
    else
        result = StoredNumberText(rs.rows.value(0).value(0));
    conn.rollback();
    return result;
}

class ColumnRangeTest : public BackendTest
{
};

class ProcedureRangeTest : public ConnectedBackendTest
{
};

// A procedure call with a number for each column, "%1" where the number under test goes.
struct NumberCall
{
    const char* what;
    const char* call;
    const char* fits; // the most the column holds
    const char* pastIt; // one step past it
};

const NumberCall kNumberCalls[] = {
    { "exchange rate", "XT_money_type 'M%2','元',%1", "9999999999.99", "10000000000" },
    { "reader type's debt",
        "insert_reader_type 'T%2','类型','1','0', NULL,'1','10',%1,'3','7','1','','2020-01-02','2020-01-02','ROOT'",
        "-9999999999.99", "-9999999999.995" },
    { "reader type's loans",
        "insert_reader_type 'T%2','类型','1','0', NULL,'1',%1,'1','3','7','1','','2020-01-02','2020-01-02','ROOT'",
        "2147483647", "2147483648" },
    { "loan rule's fee",
        "LT_circ_rule 'R%2','规则','D',30,5,6,'1','1',2,3,10,11,4,1,7,2,8,15,30,45,1,10,12.5,0.1,%1,20,'N1','N2','N3',"
        "'N4',1,'1','0','ROOT'",
        "9999999999.99", "10000000000" },
    { "loan rule's term",
        "LT_circ_rule 'R%2','规则','D',%1,5,6,'1','1',2,3,10,11,4,1,7,2,8,15,30,45,1,10,12.5,0.1,1,20,'N1','N2','N3',"
        "'N4',1,'1','0','ROOT'",
        "-2147483648", "-2147483649" },
    { "closing period's days", "XT_close_day 'L%2','2026-10-01','2026-10-07',%1,''", "2147483647", "2147483648" },
    { "copy's price",
        "insert_indi_acct 'P%2','','0000000001','',%1,'A','','','I1/1','2024','v.1','B%2','2024-03-01','01','','CD',"
        "'','ADM','','01','02'",
        "9999999999.99", "10000000000.00" },
    { "item's price",
        "insert_item 'P%2','0000000001','01','A','I1/1','B%2','01','0','2024','v.1',%1,'2024-03-01',0,0,'','','','',"
        "'','CD','','ADM'",
        "9999999999.99", "10000000000" },
};

} // namespace

// The procedures refuse a number past its column on both databases as the shared server does
// (ORA-01438), and store the most it holds: the embedded database, which would store any number, holds
// what the server holds.
TEST_P(ProcedureRangeTest, AProcedureRefusesANumberPastItsColumnOnBothDatabases)
{
    int n = 0;
    // Keys of their own for each call, short enough for every key column.
    const auto next = [&n] { return QString(QChar(u'A' + n++)); };
    for (const NumberCall& c : kNumberCalls) {
        SCOPED_TRACE(c.what);
        const QString fits = QString::fromLatin1(c.call).arg(QLatin1String(c.fits), next());
        EXPECT_EQ(callInOwnTransaction(fits, 0), 0) << gErrDesc.toStdString();
        const QString pastIt = QString::fromLatin1(c.call).arg(QLatin1String(c.pastIt), next());
        EXPECT_EQ(callInOwnTransaction(pastIt, 0), -1);
        EXPECT_EQ(db::oraCodeOf(gErrDesc), 1438) << gErrDesc.toStdString();
    }
    // Nothing of the refused calls was stored.
    const std::pair<const char*, const char*> stored[] = { { "reader_type", "2" }, { "circ_rule", "2" },
        { "close_day", "1" }, { "indi_acct", "1" }, { "item", "1" } };
    for (const auto& [table, rows] : stored)
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))),
            QStringList { QLatin1String(rows) })
            << table;
    EXPECT_EQ(column(QStringLiteral("SELECT exchange_rate FROM money_type WHERE money_code LIKE 'M%'")),
        QStringList { "9999999999.99" });
}

// An amount of more than two decimals is stored with two, rounded half away from zero on its decimal
// digits as the server's NUMERIC rounds the text it is given, by every procedure that writes money, on both
// databases alike: the embedded database, which would keep every decimal, holds the amount the server holds.
TEST_P(ProcedureRangeTest, EveryProcedureStoresMoneyWithTwoPlacesOnBothDatabases)
{
    struct MoneyCall
    {
        const char* what;
        const char* call; // %1 the amount, %2 the key's last character
        const char* stored; // the amount stored, %1 the key's last character
    };
    const MoneyCall calls[] = {
        { "exchange rate", "XT_money_type 'M%2','元',%1",
            "SELECT exchange_rate FROM money_type WHERE money_code = 'M%1'" },
        { "reader type's debt",
            "insert_reader_type 'T%2','类型','1','0', NULL,'1','10',%1,'3','7','1','','2020-01-02','2020-01-02','ROOT'",
            "SELECT max_debt_amt FROM reader_type WHERE redr_type_code = 'T%1'" },
        { "loan rule's fee",
            "LT_circ_rule "
            "'R%2','规则','D',30,5,6,'1','1',2,3,10,11,4,1,7,2,8,15,30,45,1,10,12.5,0.1,%1,20,'N1','N2','N3',"
            "'N4',1,'1','0','ROOT'",
            "SELECT tech_fee FROM circ_rule WHERE rule_no = 'R%1'" },
        { "copy's price",
            "insert_indi_acct "
            "'P%2','','0000000001','',%1,'A','','','I1/1','2024','v.1','B%2','2024-03-01','01','','CD',"
            "'','ADM','','01','02'",
            "SELECT price FROM indi_acct WHERE prop_no = 'P%1'" },
        { "item's price",
            "insert_item "
            "'P%2','0000000001','01','A','I1/1','B%2','01','0','2024','v.1',%1,'2024-03-01',0,0,'','','','',"
            "'','CD','','ADM'",
            "SELECT price FROM item WHERE prop_no = 'P%1'" },
    };
    const std::pair<const char*, const char*> amounts[] = { { "12.345", "12.35" }, { "12.3449", "12.34" },
        { "2.675", "2.68" }, { "1.005", "1.01" }, { "0.0051", "0.01" }, { "-0.005", "-0.01" }, { "-7.125", "-7.13" },
        { "0.004", "0" }, { "-0.004", "0" }, { "9999999999.994", "9999999999.99" }, { "3.1", "3.1" } };
    // The number as written without the zeros that add nothing ("12.350" and "12.35", "0.0" and "0").
    const auto plain = [](const QString& number) {
        const PlainNumberParts parts = SplitPlainNumber(number);
        return (parts.negative ? QStringLiteral("-") : QString())
            + (parts.whole.isEmpty() ? QStringLiteral("0") : parts.whole)
            + (parts.fraction.isEmpty() ? QString() : u'.' + parts.fraction);
    };
    for (const MoneyCall& c : calls) {
        for (qsizetype i = 0; i < qsizetype(std::size(amounts)); ++i) {
            const auto& [given, kept] = amounts[i];
            SCOPED_TRACE(std::string(c.what) + " " + given);
            const QString key(QChar(char16_t(u'A' + i)));
            ASSERT_EQ(callInOwnTransaction(QString::fromUtf8(c.call).arg(QLatin1String(given), key), 0), 0)
                << gErrDesc.toStdString();
            const QStringList stored = column(QString::fromLatin1(c.stored).arg(key));
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(plain(stored[0]), QLatin1String(kept));
        }
    }
}

// A price given as a double (the import's copies) is stored as its shortest text rounded to two places
// would store it, and read as its text of fifteen digits would read: a double already of two places takes
// neither text, and must come out the same. Doubles of cents at every size, their neighbours, and numbers
// of more places, compared bit for bit (the sign of a zero included).
TEST(MoneyGivenAsADouble, IsStoredAsItsTextRoundedToTwoPlacesWouldStoreIt)
{
    const auto byText = [](double number) {
        return RoundPlainNumber(QString::number(number, 'f', QLocale::FloatingPointShortest), 2).toDouble();
    };
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<double> numbers { 0.0, -0.0, 0.01, -0.01, 0.1, 0.29, 1.005, 2.675, 12.5, 99.99, 1e10 - 0.01,
        9999999999999.99, 1e13, -1e13 + 0.01, 0.005, 1e-300, 123456789012.345 };
    quint64 seed = 20261217;
    const auto next = [&seed] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int i = 0; i < 20000; ++i) {
        const qint64 cents = qint64(next() >> (11 + next() % 40)) * (next() % 2 ? 1 : -1);
        const double number = double(cents) / 100;
        numbers.insert(numbers.end(),
            { number, std::nextafter(number, 1e300), std::nextafter(number, -1e300), double(cents) / 1000,
                double(cents % 100000) / 100 + 0.001 });
    }
    int fast = 0;
    for (const double number : numbers) {
        SCOPED_TRACE(QString::number(number, 'g', 17).toStdString());
        if (std::fabs(number) < 1e15) {
            EXPECT_TRUE(same(server::StoredMoney(number), byText(number)));
        }
        if (IsNearestToCents(number)) {
            ++fast;
            EXPECT_TRUE(same(byText(number), number));
            EXPECT_TRUE(same(QString::number(number, 'g', 15).toDouble(), number));
        }
    }
    EXPECT_GT(fast, 20000); // the doubles of cents themselves
}

// Every number column is listed, and holds what the list says it holds: its declared range whole, and a
// column of values from outside or growing every value the embedded database's INTEGER holds.
TEST_P(ColumnRangeTest, EveryNumberColumnHoldsItsWholeRange)
{
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    const std::map<QString, NumberColumn> columns = numberColumns(*database);
    for (const ColumnRange& c : kColumns)
        EXPECT_TRUE(columns.count(QLatin1String(c.table) + u'.' + QLatin1String(c.column)))
            << c.table << "." << c.column << " is listed but not in the schema";
    auto conn = database->openConnection();
    ASSERT_TRUE(conn);
    for (const auto& [name, range] : columns) {
        const QString table = name.section(u'.', 0, 0);
        const QString column = name.section(u'.', 1);
        const ColumnRange* c = listed(table, column);
        if (!c) {
            ADD_FAILURE() << name.toStdString() << " is a number column the table does not list: say where its "
                          << "values come from and what it must hold";
            continue;
        }
        QStringList probes { range.largest, range.smallest };
        if (c->values == Values::Whole) {
            // Declared so, the column reads as holding them (a box or a check takes its limits from there).
            EXPECT_EQ(range.largest.toStdString(), "9223372036854775807") << name.toStdString();
            probes += kWholeValues;
        }
        for (const QString& value : probes) {
            if (value.isEmpty())
                continue;
            // The digits as a number column reads them back: "9999999999.99", "-12", "0".
            EXPECT_EQ(storedAndReadBack(*conn, table, column, value).toStdString(), value.toStdString())
                << name.toStdString() << " does not hold " << value.toStdString();
        }
    }
    // The columns of values from outside are the ones the upgrade makes BIGINT.
    for (const server::WholeRangeColumn& w : server::WholeRangeColumns()) {
        const ColumnRange* c = listed(QLatin1String(w.table), QLatin1String(w.column));
        ASSERT_NE(c, nullptr) << w.table << "." << w.column;
        EXPECT_EQ(c->values, Values::Whole) << w.table << "." << w.column;
    }
}

// The range the program reads for each number column (the limits its boxes hold) is the same on the two
// databases.
TEST(ColumnRanges, EveryNumberColumnReadsTheSameRangeOnBothDatabases)
{
    if (TestPostgresUri().isEmpty())
        GTEST_SKIP() << "no PostgreSQL test server (OSTREL_TEST_PG)";
    // One database after the other: each is the program's database (and its program folder) in turn.
    const auto columnsOf = [](TestBackend backend) {
        TestDatabase database(backend);
        EXPECT_TRUE(database.ok()) << database.error().toStdString();
        EXPECT_TRUE(database.ok() && database.connectProgram()) << gErrDesc.toStdString();
        return numberColumns(database);
    };
    const std::map<QString, NumberColumn> embedded = columnsOf(TestBackend::Sqlite);
    const std::map<QString, NumberColumn> server = columnsOf(TestBackend::Postgres);
    ASSERT_FALSE(embedded.empty());
    ASSERT_FALSE(server.empty());
    QStringList names;
    for (const auto& [name, range] : embedded)
        names << name;
    for (const auto& [name, range] : server)
        if (!embedded.count(name))
            names << name;
    for (const QString& name : std::as_const(names)) {
        const auto a = embedded.find(name);
        const auto b = server.find(name);
        if (a == embedded.end() || b == server.end()) {
            ADD_FAILURE() << name.toStdString() << " is a number column on one database only";
            continue;
        }
        EXPECT_EQ(a->second.largest, b->second.largest) << name.toStdString();
        EXPECT_EQ(a->second.smallest, b->second.smallest) << name.toStdString();
        EXPECT_EQ(a->second.decimals, b->second.decimals) << name.toStdString();
    }
}

OSTREL_BOTH_BACKENDS(ColumnRangeTest);
OSTREL_BOTH_BACKENDS(ProcedureRangeTest);
