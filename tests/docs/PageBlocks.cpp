/*
 * Cuts the shell commands out of a Markdown page and runs them. FencedBlocks yields the blocks,
 * BlocksUnder picks those of one heading, WithNames puts real names for placeholders, and
 * RunShellLines hands the lines to one bash process. TestServerEnvironment supplies the variables
 * that point such a run at the test database server.
 */
#include "PageBlocks.h"

#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <unistd.h>

QList<PageBlock> FencedBlocks(const QString& pagePath)
{
    QFile file(pagePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    static const QRegularExpression heading(QStringLiteral("^(#+)\\s+(.*)$"));
    QList<PageBlock> blocks;
    QString section;
    QString nearest;
    qsizetype indent = -1; // of the open fence; -1 outside a block
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("```"))) {
            if (indent < 0) {
                indent = line.indexOf(u'`');
                blocks.append(PageBlock { section, nearest, i + 2, {} });
            } else {
                indent = -1;
            }
            continue;
        }
        if (indent >= 0) {
            // A line with text left of the fence's column is kept whole; a blank line shorter than
            // the indentation becomes empty.
            blocks.last().lines << (line.left(indent).trimmed().isEmpty() ? line.mid(indent) : line);
            continue;
        }
        if (const auto m = heading.match(line); m.hasMatch()) {
            nearest = m.captured(2).trimmed();
            // Levels 1 and 2 open a section; a "### " heading changes only the nearest heading.
            if (m.captured(1).size() <= 2)
                section = nearest;
        }
    }
    return blocks;
}

QList<PageBlock> BlocksUnder(const QList<PageBlock>& blocks, const QString& heading)
{
    QList<PageBlock> under;
    for (const PageBlock& b : blocks) {
        if (b.section == heading || b.heading == heading)
            under << b;
    }
    return under;
}

QString WithNames(QString text, const QList<QPair<QString, QString>>& names)
{
    // Pairs apply in order, so a later placeholder is also replaced inside a name put in earlier.
    for (const auto& [placeholder, name] : names)
        text.replace(
            QRegularExpression(QStringLiteral("(?<![\\w])%1(?![\\w])").arg(QRegularExpression::escape(placeholder))),
            name);
    return text;
}

ShellRun RunShellLines(
    const QStringList& lines, const QString& folder, const QProcessEnvironment& environment, const QByteArray& input)
{
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty())
        shell.setProcessEnvironment(environment);
    // Without a terminal of its own, a program that asks (createuser --pwprompt) reads what the test feeds.
    shell.setChildProcessModifier([] { ::setsid(); });
    // One script for all lines lets a cd or a variable carry over to the next line.
    const QString script = QStringLiteral("set -e\numask 022\n") + lines.join(u'\n') + u'\n';
    shell.start(QStringLiteral("bash"), { QStringLiteral("-c"), script });
    shell.write(input);
    shell.closeWriteChannel();
    ShellRun run;
    // -1 waits without a time limit. finished is false when bash did not start or was killed by a
    // signal.
    run.finished = shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit;
    run.exitCode = shell.exitCode();
    run.output = QString::fromLocal8Bit(shell.readAll());
    return run;
}

QProcessEnvironment TestServerEnvironment()
{
    const QUrl server(TestPostgresUri());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), server.host());
    environment.insert(QStringLiteral("PGPORT"), QString::number(server.port(5432)));
    environment.insert(QStringLiteral("PGUSER"), server.userName());
    // An inherited PGDATABASE would otherwise choose the database for commands that name none.
    environment.remove(QStringLiteral("PGDATABASE"));
    return environment;
}
