/*
 * Reads a GBK text of grouped table lines, works out which tables a range covers, and writes the
 * text back with missing tables added. The queries take a list of lines without their line breaks,
 * in which an empty line has meaning because it closes a group. An update reads the raw bytes
 * once, takes both the lines and the line-break style from them, and writes only when the lines
 * have changed.
 */
#include "core/TableGroupFile.h"

#include "platform/files/WholeFiles.h"
#include "platform/text/Gbk.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kDefaultGroup = QStringLiteral("缺省");

bool IsHeader(const QString& line)
{
    return line.startsWith(u'[');
}

QString HeaderName(const QString& line)
{
    // The last character is dropped without a look at it: "[abc]" and "[abcx" both give "abc". A
    // lone "[" gives an empty name.
    return line.size() < 2 ? QString() : line.mid(1, line.size() - 2);
}

bool readBytes(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    // readAll() returns whatever it got, so the error state is what tells a broken read from an
    // empty file.
    return file.error() == QFileDevice::NoError;
}

QStringList linesOf(const QByteArray& bytes)
{
    // CR LF stands first in the alternation; otherwise each pair would split twice and leave an
    // empty line, which closes a group.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = gbk::decode(bytes).split(lineBreak);
    // A line break ends the last line; it does not begin another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The line break the file's text uses first; CR LF, as the program's copy has it, for a file without one.
QByteArray lineBreakOf(const QByteArray& bytes)
{
    const qsizetype at = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    if (cr >= 0 && (at < 0 || cr < at))
        return cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\r");
    return at >= 0 ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
}

} // namespace

bool ReadTableGroupFile(const QString& path, QStringList* lines)
{
    lines->clear();
    QByteArray bytes;
    if (!readBytes(path, &bytes))
        return false;
    *lines = linesOf(bytes);
    return true;
}

QStringList TableGroupNames(const QStringList& lines)
{
    QStringList names;
    for (const QString& line : lines)
        if (IsHeader(line))
            names.append(HeaderName(line));
    if (!names.isEmpty())
        names.removeFirst();
    return names;
}

QStringList TablesOfRange(const QStringList& lines, TableRange range, const QStringList& chosenGroups)
{
    QStringList tables;
    bool inGroup = false;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            inGroup = false;
        } else if (IsHeader(line)) {
            const QString name = HeaderName(line);
            // A header outside the range does not close the open group. With the lines [缺省], a,
            // [x], b, the default range gives a and b.
            if (range == TableRange::Default ? name == kDefaultGroup : chosenGroups.contains(name))
                inGroup = true;
        } else if (range == TableRange::All || inGroup) {
            tables.append(line);
        }
    }
    return tables;
}

bool IsPlainIdentifier(const QString& name)
{
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    return plain.match(name).hasMatch();
}

QStringList TableGroupLinesNaming(const QStringList& lines, const QStringList& tables)
{
    QSet<QString> named;
    for (const QString& line : TablesOfRange(lines, TableRange::All))
        named.insert(line.trimmed().toLower());
    QStringList missing;
    for (const QString& table : tables)
        if (!named.contains(table.trimmed().toLower()) && !missing.contains(table))
            missing.append(table);
    if (missing.isEmpty())
        return lines;

    QStringList out = lines;
    const qsizetype header = out.indexOf(u'[' + kDefaultGroup + u']');
    if (header < 0) {
        // Without this empty line the file's last group would stay open and its range would take
        // in the added tables too.
        if (!out.isEmpty() && !out.last().isEmpty())
            out.append(QString());
        out.append(u'[' + kDefaultGroup + u']');
        out.append(missing);
        return out;
    }
    // Stops at the empty line that closes the group, or at the end of the list. With the header at
    // 0, two tables and an empty line at 3, end is 3 and the new tables go in before that line.
    qsizetype end = header + 1;
    while (end < out.size() && !out[end].isEmpty())
        ++end;
    for (qsizetype i = 0; i < missing.size(); ++i)
        out.insert(end + i, missing[i]);
    return out;
}

bool AddMissingTablesToGroupFile(const QString& path, const QStringList& tables, QString* why)
{
    QByteArray bytes;
    if (!readBytes(path, &bytes)) {
        *why = QStringLiteral("无法读取 %1").arg(path);
        return false;
    }
    const QStringList lines = linesOf(bytes);
    const QStringList updated = TableGroupLinesNaming(lines, tables);
    if (updated == lines)
        return true;
    // Every line gets this one break, the last included, so a file with mixed breaks comes out
    // uniform once it is rewritten.
    const QByteArray lineBreak = lineBreakOf(bytes);
    QByteArray text;
    for (const QString& line : updated)
        text += gbk::encode(line) + lineBreak;
    QString reason;
    if (!WriteWholeFile(path, text, &reason)) {
        *why = QStringLiteral("无法写入 %1：%2").arg(path, reason);
        return false;
    }
    return true;
}
