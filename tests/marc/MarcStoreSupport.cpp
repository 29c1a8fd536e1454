/*
 * Gives each stored-record test its own database and program state, then lets it check the result
 * through plain SQL. SetUp passes the backend and storage width to openFreshDatabase, which
 * connects and loads the index parameters, and only then sets the operator and the error reporter.
 * Tests feed records in with fixtureRecord, read them back with load, and compare table contents
 * through rows, on which count and indexRows are built. Much of the state is global, so TearDown
 * has to undo it.
 */
#include "MarcStoreSupport.h"

#include "core/LibDb.h"
#include "core/OperatorSession.h"
#include "core/StoredNumbers.h"
#include "marc/IndexParams.h"
#include "marc/Iso2709.h"
#include "marc/MarcErrors.h"
#include "marc/MarcFamily.h"
#include "marc/RecordLoading.h"
#include "platform/text/Gbk.h"

void MarcStoreTest::SetUp()
{
    if (std::get<0>(GetParam()) == TestBackend::Postgres && TestPostgresUri().isEmpty())
        GTEST_SKIP() << "OSTREL_TEST_PG is not set";
    openFreshDatabase();
    // An ASSERT inside openFreshDatabase returns only from that function, so the failure has to be
    // checked again here.
    if (HasFatalFailure())
        return;
    gOperator = QStringLiteral("ADM");
    // Clearing the error record after copying its text keeps one failure's description out of the
    // next report.
    SetMarcErrorReporter([this] {
        reports << gErrDesc;
        ClearErrorRecord();
    });
}

void MarcStoreTest::openFreshDatabase()
{
    const auto [backend, wide] = GetParam();
    // The folder of the database before goes first: each program folder restores the one it found.
    database.reset();
    // Index parameters are globals, so those of the previous database are dropped before the new
    // ones are loaded.
    ClearIndexParams();
    database = std::make_unique<TestDatabase>(backend, server::SchemaOptions { wide });
    ASSERT_TRUE(database->ok()) << database->error().toStdString();
    ASSERT_TRUE(database->connectProgram()) << gErrDesc.toStdString();
    ASSERT_EQ(gUnicodeMarc, wide);
    ASSERT_EQ(LoadMarcIndexParams(), 0) << gErrDesc.toStdString();
}

void MarcStoreTest::TearDown()
{
    // The reporter captures this fixture, so it goes before the fixture does. GoogleTest also runs
    // TearDown after a skip, when database is still null, and reset accepts that.
    SetMarcErrorReporter(nullptr);
    database.reset();
    ClearIndexParams();
    gOperator.clear();
    gUnicodeMarc = false;
}

MarcRecord MarcStoreTest::fixtureRecord(const char* file, int index, short kind, const QString& marcType)
{
    const QByteArray bytes = TestDataFile(QString::fromLatin1(file));
    MarcRecord r;
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. An index
    // past the last record yields empty bytes, not an out-of-range access.
    EXPECT_EQ(IsoBytesToMarc(SplitIsoRecords(bytes).value(index), r), 0);
    r.kind = kind;
    r.marc_type = marcType;
    r.doc_type = QStringLiteral("01");
    r.lang = QStringLiteral("chi");
    r.country = QStringLiteral("cn");
    r.use_flag = QStringLiteral("3");
    return r;
}

MarcRecord MarcStoreTest::load(short kind, const QString& recno)
{
    switch (kind) {
    case 1:
        return LoadAsordMarc(recno);
    case 2:
        return LoadAuMarc(recno);
    default:
        return LoadMarc(recno);
    }
}

QStringList MarcStoreTest::rows(const QString& sql)
{
    db::RowSet rs;
    EXPECT_TRUE(gOraDatabase->connection().query(sql, rs)) << gOraDatabase->LastServerErrText().toStdString();
    QStringList out;
    for (const auto& row : rs.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull()                         ? QStringLiteral("<null>")
                    : v.typeId() == QMetaType::Double ? PlainNumberText(v.toDouble())
                                                      : v.toString());
        out << cells.join(u'|');
    }
    return out;
}

int MarcStoreTest::count(const QString& sql)
{
    // No rows at all gives 0, as an empty string converts to 0. The select should return a single
    // column: "3|4" would also convert to 0.
    return rows(sql).value(0).toInt();
}

QStringList MarcStoreTest::indexRows(short kind, const QString& recno)
{
    const MarcFamily& f = GetMarcFamily(kind);
    QStringList out = rows(QStringLiteral("SELECT marc_idx_grp, marc_idx_field, marc_idx_cont FROM %1 WHERE %2 = '%3'")
                               .arg(f.indexTable, f.recNoColumn, recno));
    // The select has no ORDER BY, so sorting makes the result independent of the order a backend
    // returns.
    out.sort();
    return out;
}

std::string StoreName(const ::testing::TestParamInfo<StoreParam>& info)
{
    return std::string(std::get<0>(info.param) == TestBackend::Sqlite ? "Sqlite" : "Postgres")
        + (std::get<1>(info.param) ? "Wide" : "Plain");
}
