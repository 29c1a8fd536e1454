#include "core/JobPages.h"

#include "core/LibDb.h"

namespace {

constexpr int kDefaultPageRows = 1000;
int gPageRows = kDefaultPageRows;

} // namespace

int JobPageRows()
{
    return gPageRows;
}

void SetJobPageRows(int rows)
{
    gPageRows = rows > 0 ? rows : kDefaultPageRows;
}

QString JobPageLimit()
{
    return QStringLiteral(" LIMIT ") + QString::number(gPageRows);
}

short ForEachPageRow(const std::function<QString(const ResultShape* previous)>& pageSql,
    const std::function<bool(const ResultShape& page, int row)>& visit)
{
    ResultShape page;
    bool first = true;
    for (;;) {
        ResultShape next;
        if (LIB_DB_SelectAsStored(pageSql(first ? nullptr : &page), next) < 0)
            return -1;
        first = false;
        page = std::move(next);
        for (int i = 0; i < page.recordCount(); ++i)
            if (!visit(page, i))
                return 0;
        // A page short of the size was the last; a full one may have rows after it.
        if (page.recordCount() < gPageRows)
            return 0;
    }
}
