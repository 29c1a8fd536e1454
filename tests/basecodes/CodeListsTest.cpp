// The code lists the drop-downs offer, on both backends.
#include "basecodes/CodeLists.h"
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class CodeListsTest : public ConnectedBackendTest
{
};

// "code|name" of the entries whose code, trailing blanks cut, is one of the test's own ("q" to "t"),
// in the list's order.
QStringList testEntries(const QList<CodeAndName>& list)
{
    QStringList entries;
    for (const CodeAndName& entry : list) {
        const QString code = entry.code.trimmed();
        if (code.size() == 1 && code[0] >= u'q' && code[0] <= u't')
            entries.append(entry.code + QLatin1Char('|') + entry.name);
    }
    return entries;
}

} // namespace

// Rows another client wrote: a code and a name with trailing blanks, a name NULL. The schemes,
// document types and countries come as a select reads text (blanks cut, NULL as ""); the reader types
// exactly as stored, since a parameter names its type by the code with its blanks. Every list is
// ordered by code and holds every code, in use or not, but for the countries, which are those in use.
TEST_P(CodeListsTest, EachListGivesItsCodesAndNamesInCodeOrder)
{
    const struct
    {
        const char* table;
        const char* columns;
        std::function<short(QList<CodeAndName>&)> load;
        QStringList expected;
    } cases[] = {
        { "classifica_code", "cls_id, cls_name, code_use_flag", LoadClassSchemes,
            { "q|Name", "r|", "s|lower", "t|off" } },
        { "doc_type_code", "doc_type_code, doc_type_name, code_use_flag", LoadDocTypes,
            { "q|Name", "r|", "s|lower", "t|off" } },
        { "country_code", "country_code, country_name, code_use_flag", LoadCountriesInUse,
            { "q|Name", "r|", "s|lower" } },
        { "reader_type", "redr_type_code, redr_type_name, code_use_flag", LoadReaderTypeNames,
            { "q |Name  ", "r|", "s|lower", "t|off" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(c.table, c.columns);
        execute(insert + QStringLiteral("('s', 'lower', '1')"));
        execute(insert + QStringLiteral("('q ', 'Name  ', '1')"));
        execute(insert + QStringLiteral("('r', NULL, '1')"));
        execute(insert + QStringLiteral("('t', 'off', '0')"));
        QList<CodeAndName> list;
        ASSERT_EQ(c.load(list), 0) << gErrDesc.toStdString();
        EXPECT_EQ(testEntries(list), c.expected);
    }
}

OSTREL_BOTH_BACKENDS(CodeListsTest);
