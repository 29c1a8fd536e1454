#pragma once

// The pages' commands as a test runs them: read from the checkout's docs/ (OSTREL_CHECKOUT), as written.
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// The lines of the fenced code blocks of a page's section (from the heading to the next of its level),
// one list per block, comments and continuation marks as the page has them.
inline QList<QStringList> codeBlocks(const QString& page, const QString& heading)
{
    QFile file(QStringLiteral(OSTREL_CHECKOUT "/") + page);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QList<QStringList> blocks;
    const int level = int(heading.indexOf(u' '));
    bool inSection = false;
    bool inBlock = false;
    for (const QString& line : lines) {
        if (line.startsWith(u'#') && !inBlock) {
            if (line == heading) {
                inSection = true;
                continue;
            }
            if (inSection && line.indexOf(u' ') <= level)
                break;
        }
        if (!inSection)
            continue;
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            inBlock = !inBlock;
            if (inBlock)
                blocks.append(QStringList());
            continue;
        }
        if (inBlock)
            blocks.last() << line.trimmed();
    }
    return blocks;
}
