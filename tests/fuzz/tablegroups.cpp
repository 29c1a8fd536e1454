// The table-group file of the table statistics tool (CFG/sys/TableOptimize.txt), read by the tool's
// window as the operator opens it and runs each range. Every table a range gives is a line of the
// file, and only a plain identifier ever reaches a statement.
#include "FuzzSupport.h"

#include "maintenance/frmTableOptimize.h"

#include <QListWidget>
#include <QRadioButton>

#include <QRegularExpression>

namespace {

// Whether part is list with some of its lines left out, the order kept.
bool isSubsequence(const QStringList& part, const QStringList& list)
{
    qsizetype at = 0;
    for (const QString& line : part) {
        while (at < list.size() && list[at] != line)
            ++at;
        if (at == list.size())
            return false;
        ++at;
    }
    return true;
}

frmTableOptimize& window()
{
    static frmTableOptimize* window = new frmTableOptimize();
    return *window;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteFile(QStringLiteral("CFG/sys/TableOptimize.txt"), QByteArrayView(data, qsizetype(size)));
    QStringList lines;
    FUZZ_CHECK(ReadTableGroupFile(TableGroupFilePath(), &lines), QStringLiteral("file not read"));
    const QStringList all = TablesOfRange(lines, TableRange::All);
    FUZZ_CHECK(isSubsequence(all, lines), QStringLiteral("a table that is no line of the file"));
    FUZZ_CHECK(isSubsequence(TablesOfRange(lines, TableRange::Default), all), QStringLiteral("default range"));

    frmTableOptimize& tool = window();
    tool.LoadTableGroups();
    FUZZ_CHECK(tool.lstRange->count() == TableGroupNames(lines).size(), QStringLiteral("groups offered"));
    for (int i = 0; i < tool.lstRange->count(); ++i)
        tool.lstRange->item(i)->setCheckState(i % 2 == int(size % 2) ? Qt::Checked : Qt::Unchecked);
    for (int range = 0; range < 3; ++range) {
        tool.optRange[range]->setChecked(true);
        tool.optRange_Click(range);
        QStringList tables;
        FUZZ_CHECK(tool.BuildTableList(&tables), QStringLiteral("range %1 not built").arg(range));
        FUZZ_CHECK(isSubsequence(tables, all), QStringLiteral("range %1 gives a table of no group").arg(range));
    }

    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString& table : all) {
        const bool statement = IsPlainIdentifier(table);
        FUZZ_CHECK(statement == plain.match(table).hasMatch() && !table.contains(u'\n'),
            QStringLiteral("\"%1\" taken as a plain identifier: %2").arg(table).arg(statement));
        if (!statement)
            FUZZ_CHECK(AnalyzeTable(table) == -1, QStringLiteral("\"%1\" reached a statement").arg(table));
    }
    return 0;
}
