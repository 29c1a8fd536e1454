#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The commands a page gives in its fenced blocks, for the tests that run them as the page writes them.

struct PageBlock
{
    QString section; // the "## " heading the block stands under
    QString heading; // the nearest heading above it, of any level
    int line = 0; // the page's line of the block's first text line
    QStringList lines; // the block's text, without the indentation of its fence
};

// Every fenced block of the page, in the page's order; none when the page cannot be read.
QList<PageBlock> FencedBlocks(const QString& pagePath);
// The blocks under a heading (its "## " section, or the nearest heading of any level).
QList<PageBlock> BlocksUnder(const QList<PageBlock>& blocks, const QString& heading);

// The page's placeholders replaced by what the test has, each a whole word ("library" but not
// "library_check").
QString WithNames(QString text, const QList<QPair<QString, QString>>& names);

struct ShellRun
{
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and error, as the shell wrote them
};
// Runs the lines with bash in folder, stopping at the first failing command (set -e), under umask 022 as a
// user's shell usually has it, with the environment given (the process's own when empty), and stdin fed.
ShellRun RunShellLines(const QStringList& lines, const QString& folder, const QProcessEnvironment& environment = {},
    const QByteArray& input = {});

// The libpq environment (PGHOST, PGPORT, PGUSER) that reaches the test server as its superuser.
QProcessEnvironment TestServerEnvironment();
