// The table-group file of the table statistics tool (CFG/sys/TableOptimize.txt), read as the tool
// reads it for each range a run may take. What it gives is held to a reading of the file's format
// made here (Groups): GBK lines broken at CR LF, CR or LF, the last line break ending the last line; a
// line beginning with "[" heads a group named by the line without its first and last character; any
// other non-empty line names a table; an empty line ends the group (a header alone does not: the
// tables after it go on in the group before, when that one had no empty line). The groups offered are the
// headers' names but the first; the default range is the tables of the group 缺省, the chosen range
// those of the groups chosen, all of them every table line. Only a plain identifier ever reaches a
// statement.
#include "FuzzSupport.h"

#include "maintenance/TableGroups.h"
#include "platform/text/Gbk.h"

#include <QRegularExpression>

namespace {

struct Groups
{
    QStringList lines;
    QStringList names; // every header's name, in file order
    // The tables of a range: All, Default (the group 缺省) or the groups named.
    QStringList tables(TableRange range, const QStringList& chosen = {}) const
    {
        QStringList out;
        bool taking = false;
        for (const QString& line : lines) {
            if (line.isEmpty())
                taking = false;
            else if (line.front() == u'[')
                // A header of a group not taken leaves a group being taken going on.
                taking = taking
                    || (range == TableRange::Default
                            ? headerName(line) == QStringLiteral("缺省")
                            : range == TableRange::Chosen && chosen.contains(headerName(line)));
            else if (range == TableRange::All || taking)
                out << line;
        }
        return out;
    }
    static QString headerName(const QString& line)
    {
        return line.size() < 2 ? QString() : line.sliced(1, line.size() - 2);
    }
};

Groups groupsOf(QByteArrayView bytes)
{
    Groups g;
    const QString text = gbk::decode(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        g.lines << text.sliced(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        g.lines << text.sliced(start);
    for (const QString& line : std::as_const(g.lines))
        if (line.startsWith(u'['))
            g.names << Groups::headerName(line);
    return g;
}

QString describe(const QStringList& a, const QStringList& b)
{
    return QStringLiteral("\n  read   %1\n  format %2")
        .arg(a.join(QStringLiteral(" | ")), b.join(QStringLiteral(" | ")));
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString path = fuzz::WriteFile(QStringLiteral("CFG/sys/TableOptimize.txt"), QByteArrayView());
    FUZZ_CHECK(path == TableGroupFilePath(), TableGroupFilePath());
    fuzz::RewriteFile(path, bytes);
    const Groups expected = groupsOf(bytes);

    QStringList lines;
    FUZZ_CHECK(ReadTableGroupFile(path, &lines), QStringLiteral("file not read"));
    FUZZ_CHECK(lines == expected.lines, QStringLiteral("lines") + describe(lines, expected.lines));
    const QStringList offered = TableGroupNames(lines);
    FUZZ_CHECK(
        offered == expected.names.mid(1), QStringLiteral("groups offered") + describe(offered, expected.names.mid(1)));
    const QStringList all = TablesOfRange(lines, TableRange::All);
    FUZZ_CHECK(all == expected.tables(TableRange::All),
        QStringLiteral("all") + describe(all, expected.tables(TableRange::All)));
    const QStringList byDefault = TablesOfRange(lines, TableRange::Default);
    FUZZ_CHECK(byDefault == expected.tables(TableRange::Default),
        QStringLiteral("default") + describe(byDefault, expected.tables(TableRange::Default)));
    // Every other group offered chosen, beginning with the first or the second as the input's size says.
    QStringList chosen;
    for (qsizetype i = qsizetype(size % 2); i < offered.size(); i += 2)
        chosen << offered[i];
    const QStringList ofChosen = TablesOfRange(lines, TableRange::Chosen, chosen);
    FUZZ_CHECK(ofChosen == expected.tables(TableRange::Chosen, chosen),
        QStringLiteral("chosen") + describe(ofChosen, expected.tables(TableRange::Chosen, chosen)));

    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString& table : all) {
        const bool statement = IsPlainIdentifier(table);
        FUZZ_CHECK(statement == (plain.match(table).hasMatch() && !table.contains(u'\n')),
            QStringLiteral("\"%1\" taken as a plain identifier: %2").arg(table).arg(statement));
        if (!statement)
            FUZZ_CHECK(AnalyzeTable(table) == -1, QStringLiteral("\"%1\" reached a statement").arg(table));
    }
    return 0;
}
