// The move of a whole embedded database onto the server: a library of generated records saved as the
// program saves them, with call numbers, three copies a record (each in the holdings and the
// acquisitions account), a reader for every ten records, a copy in five on loan and a fine for every
// fifth loan, moved into a new database on OSTREL_TEST_PG by the tool itself (ostrel-initdb
// --move-from, a process of its own, as an administrator runs it). Gives the move's records and rows
// per second, the MB of the database file per second, the tool's processor time per row, its peak
// resident memory (tool_peak_MB) and the peak of its own memory without the pages of its code and
// libraries (tool_peak_anon_MB, sampled): at 10,000 and at 100,000 records, so that a memory that grows
// with the library shows.
//
//   OSTREL_BENCH_RECORDS=N   the larger library (default 100,000)
#include "InitDb.h"
#include "MarcStorePhases.h"

#include "core/LibDb.h"
#include "core/SysEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Copies, readers, loans and fines for the saved records, as the circulation leaves them.
bool addHoldings()
{
    return ExecuteInOneTransaction({
        QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no, circ_times) "
                       "SELECT 'I247/' || marc_rec_no, '01', marc_rec_no, 7 FROM marc"),
        QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 2) "
                       "INSERT INTO item (prop_no, marc_rec_no, carrier_code, location, call_no, bar_code, "
                       "book_stat_code, book_lend_flag, year, price, in_date, year_circ_times, circ_times, remark, "
                       "resp_wkr) SELECT 'P' || (m.marc_rec_no * 3 + k.i), m.marc_rec_no, 'BK', 'A01', "
                       "'I247/' || m.marc_rec_no, 'B' || (m.marc_rec_no * 3 + k.i), '01', '0', '2024', 39.8, "
                       "'2024-03-01', 2, 11, '馆藏备注', 'ROOT' FROM marc m, k"),
        QStringLiteral("INSERT INTO indi_acct (prop_no, asord_no, chk_batch_no, price, location, fund_src_code, "
                       "bala_flag, call_no, year, bar_code, in_date, book_stat_code, marc_rec_no, resp_wkr) "
                       "SELECT prop_no, 'AS' || marc_rec_no, 'CB01', price, location, 'F01', '1', call_no, year, "
                       "bar_code, in_date, book_stat_code, marc_rec_no, resp_wkr FROM item"),
        QStringLiteral("INSERT INTO reader (cert_id, redr_name, redr_type_code, debt_flag, year_lend_qty) "
                       "SELECT 'R' || marc_rec_no, '读者' || marc_rec_no, '01', 0, 3 FROM marc "
                       "WHERE marc_rec_no % 10 = 0"),
        QStringLiteral("UPDATE item SET book_lend_flag = '1', cert_id = 'R' || (CAST(marc_rec_no AS INTEGER) / 10 * 10), "
                       "lend_date = '2026-11-02 10:15:00', ret_date = '2026-12-02' "
                       "WHERE CAST(substr(prop_no, 2) AS INTEGER) % 5 = 0"),
        QStringLiteral("INSERT INTO lend_lst (prop_no, cert_id, rule_no_f, lend_location, due_day) "
                       "SELECT prop_no, cert_id, 'R01', location, ret_date FROM item WHERE book_lend_flag = '1'"),
        QStringLiteral("INSERT INTO exceed_fine_lst (cert_id, prop_no, fine_amt, fine_date, remark) "
                       "SELECT cert_id, prop_no, 1.5, '2026-12-10', '超期' FROM item "
                       "WHERE book_lend_flag = '1' AND CAST(substr(prop_no, 2) AS INTEGER) % 25 = 0"),
    });
}

// A new, empty database on the test server, dropped at the end.
class ServerDatabase
{
public:
    ServerDatabase()
    {
        m_admin = qEnvironmentVariable("OSTREL_TEST_PG");
        if (m_admin.isEmpty())
            return;
        m_name = QStringLiteral("bench_move_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        if (!run(QStringLiteral("CREATE DATABASE %1").arg(m_name))) {
            m_name.clear();
            return;
        }
        QUrl url(m_admin);
        url.setPath(u'/' + m_name);
        m_uri = url.toString(QUrl::FullyEncoded);
    }
    ~ServerDatabase()
    {
        if (!m_name.isEmpty())
            run(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
    }
    const QString& uri() const { return m_uri; }

private:
    bool run(const QString& sql) const
    {
        db::ConnectInfo admin;
        admin.dsn = m_admin;
        QString error;
        auto conn = db::Connection::open(admin, &error);
        return conn && conn->execScript(sql);
    }
    QString m_admin;
    QString m_name;
    QString m_uri;
};

void MoveLibrary(benchmark::State& state)
{
    const int records = state.range(0) == 0 ? 10000 : BenchRecordCount();
    for (auto _ : state) {
        ServerDatabase target;
        if (target.uri().isEmpty()) {
            state.SkipWithError("OSTREL_TEST_PG is not set");
            break;
        }
        QString file;
        {
            BenchDatabase source(false);
            if (!source.ok() || !SaveGeneratedRecords(records) || !addHoldings()) {
                state.SkipWithError("the library could not be made");
                break;
            }
            file = QDir(ProgramFolder()).filePath(gDbName);
            gOraDatabase.reset(); // the program quits before the move
            gOraSession.reset();
            QTemporaryDir home; // the folder that is to name the server
            const double fileMB = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
            const QByteArray program = OSTREL_INITDB_PROGRAM;
            const QByteArray homeArg = home.path().toLocal8Bit();
            const QByteArray fileArg = file.toLocal8Bit();
            const QByteArray dsnArg = target.uri().toLocal8Bit();
            QElapsedTimer wall;
            wall.start();
            const pid_t child = fork();
            if (child == 0) {
                const int none = ::open("/dev/null", O_RDWR);
                dup2(none, STDIN_FILENO);
                dup2(none, STDOUT_FILENO);
                unsetenv("OSTREL_HOME");
                execl(program.constData(), program.constData(), "--home", homeArg.constData(), "--move-from",
                    fileArg.constData(), "--dsn", dsnArg.constData(), static_cast<char*>(nullptr));
                _exit(127);
            }
            // The tool's anonymous memory (its heap and stacks, without the pages of its code and
            // libraries) sampled every 5 ms until it ends.
            int status = 0;
            rusage used {};
            qint64 anonPeak = 0;
            pid_t ended = 0;
            while (child > 0 && (ended = wait4(child, &status, WNOHANG, &used)) == 0) {
                anonPeak = std::max(anonPeak, AnonymousBytesOf(child));
                usleep(5000);
            }
            const double seconds = double(wall.nsecsElapsed()) / 1e9;
            if (ended != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                state.SkipWithError("the move failed");
                break;
            }
            qint64 rows = 0;
            {
                db::ConnectInfo info;
                info.dsn = target.uri();
                QString error;
                auto server = db::Connection::open(info, &error);
                db::RowSet tables;
                if (!server || !server->query(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                             "table_schema = current_schema()"),
                                   tables)) {
                    state.SkipWithError("the moved database cannot be read");
                    break;
                }
                for (const auto& t : std::as_const(tables.rows)) {
                    db::RowSet n;
                    server->query(QStringLiteral("SELECT count(*) FROM %1").arg(t[0].toString()), n);
                    rows += n.rows.value(0).value(0).toLongLong();
                }
            }
            const double cpuNs = (double(used.ru_utime.tv_sec) + double(used.ru_stime.tv_sec)) * 1e9
                + (double(used.ru_utime.tv_usec) + double(used.ru_stime.tv_usec)) * 1e3;
            state.counters["records"] = records;
            state.counters["rows"] = double(rows);
            state.counters["file_MB"] = fileMB;
            state.counters["seconds"] = seconds;
            state.counters["records_per_s"] = records / seconds;
            state.counters["rows_per_s"] = double(rows) / seconds;
            state.counters["MB_per_s"] = fileMB / seconds;
            state.counters["tool_cpu_us_per_row"] = cpuNs / 1e3 / double(rows);
            state.counters["tool_peak_MB"] = double(used.ru_maxrss) / 1024.0;
            state.counters["tool_peak_anon_MB"] = double(anonPeak) / (1024.0 * 1024.0);
        }
    }
}
BENCHMARK(MoveLibrary)->ArgName("large")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, false);
}
