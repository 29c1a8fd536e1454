/*
 * Runs a throwaway PostgreSQL server for a test by calling the server's command-line programs. The
 * constructor finds the programs, makes the folder, fills it with initdb and starts the server; a
 * step that fails leaves its reason in m_unusable, and the steps after it are not tried. Commands
 * on the server go through run(), which blocks until the program ends, and start() and
 * stopImmediately() set m_running from its result. Folder and port stay the same over a stop and a
 * start, so uri() keeps its value.
 */
#include "support/OwnPgServer.h"

#include "support/LoopbackPorts.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace {

// The server refuses to run as root: as root its programs run as the postgres user, which owns the
// folder.
bool asRoot()
{
    return geteuid() == 0;
}

// Gives an empty string when pg_config cannot be started, fails or takes over 30 seconds.
// pg_config may be installed without the server, so pg_ctl is looked for in the folder it names.
QString serverPrograms()
{
    QProcess config;
    config.start(QStringLiteral("pg_config"), { QStringLiteral("--bindir") });
    if (!config.waitForFinished(30000) || config.exitCode() != 0)
        return QString();
    const QString bin = QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed();
    return QFileInfo::exists(bin + QStringLiteral("/pg_ctl")) ? bin : QString();
}

} // namespace

OwnPgServer::OwnPgServer()
{
    if (TestPostgresUri().isEmpty()) {
        m_unusable = QStringLiteral("OSTREL_TEST_PG is not set");
        return;
    }
    m_bin = serverPrograms();
    if (m_bin.isEmpty()) {
        m_unusable = QStringLiteral("the PostgreSQL server programs are not installed (pg_config --bindir)");
        return;
    }
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ostrel-ownpg-XXXXXX"));
    if (!m_folder->isValid()) {
        m_unusable = QStringLiteral("no temporary folder");
        return;
    }
    if (asRoot()) {
        const passwd* pg = getpwnam("postgres");
        // QTemporaryDir makes a folder that its owner alone may enter, so initdb running as
        // postgres could not write there while root owns it.
        if (!pg || chown(m_folder->path().toLocal8Bit().constData(), pg->pw_uid, pg->pw_gid) != 0) {
            m_unusable = QStringLiteral("running as root without a postgres user to run the server");
            return;
        }
    }
    QString output;
    // With "trust" the address from uri() needs no password. -N skips initdb's syncs, which a
    // folder thrown away after the test does not need.
    if (!run({ m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), m_folder->filePath(QStringLiteral("data")),
                 QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
                 QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("-N") },
            &output)) {
        m_unusable = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // A free port outside the ephemeral range (so that a restart finds it free again), found by trying:
    // another test program may start its own server on it meanwhile.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        m_port = FreePortOutsideEphemeralRange();
        if (m_port > 0)
            start();
    }
    if (!m_running)
        m_unusable = QStringLiteral("the server of the test's own did not start");
}

OwnPgServer::~OwnPgServer()
{
    // Comes before the members go, as m_folder takes the data files with it. After a constructor
    // that gave up, m_running is false and the null m_folder is not touched.
    stopImmediately();
}

QString OwnPgServer::uri() const
{
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/postgres").arg(m_port);
}

bool OwnPgServer::stopImmediately()
{
    if (!m_running)
        return true;
    // A stop that fails leaves m_running true, so a later call, the destructor's included, tries
    // again.
    m_running
        = !run({ m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_folder->filePath(QStringLiteral("data")),
            QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop") });
    return !m_running;
}

bool OwnPgServer::start()
{
    if (m_running)
        return true;
    // -w holds pg_ctl until the server answers or the start fails, so its exit code tells whether
    // connections are possible. -k puts the socket in the test's own folder instead of the
    // system's.
    m_running
        = run({ m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_folder->filePath(QStringLiteral("data")),
            QStringLiteral("-l"), m_folder->filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"),
            QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off").arg(m_port).arg(m_folder->path()),
            QStringLiteral("start") });
    return m_running;
}

bool OwnPgServer::run(const QStringList& arguments, QString* output) const
{
    QStringList command = arguments;
    // "--" ends runuser's own options: { initdb, -D, x } becomes runuser -u postgres -- initdb -D
    // x, and -D reaches initdb.
    if (asRoot())
        command = QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--") } + command;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Without root the first entry is the program. The list goes in by reference, so takeFirst()
    // has removed that entry before start() reads the arguments.
    p.start(asRoot() ? QStringLiteral("runuser") : command.takeFirst(), command);
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}
