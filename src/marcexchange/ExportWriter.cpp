#include "marcexchange/ExportWriter.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "marcexchange/ExportRules.h"
#include "marcexchange/MarcExchangeParam.h"

namespace {

ExportWriterFactory& factory()
{
    static ExportWriterFactory f;
    return f;
}

} // namespace

MarcExportWriter::~MarcExportWriter() = default;

void MarcExportWriter::setRecordList(const ResultShape&) { }

QString MarcExportWriter::recordListSql() const
{
    return RecordListSql(MarcExchangeParam.JoinKind, MarcExchangeParam.FullCond);
}

short LoadExportRecordList(const MarcExportWriter& writer, ResultShape& list)
{
    if (LIB_DB_Select(writer.recordListSql(), list) < 0) {
        list.reset(0, 0);
        return -1;
    }
    if (MarcExchangeParam.JoinKind == QLatin1String("marc_idx"))
        DropRepeatedNumbers(list);
    return 0;
}

ExportWriterFactory SetExportWriterFactory(ExportWriterFactory f)
{
    return std::exchange(factory(), std::move(f));
}

std::unique_ptr<MarcExportWriter> CreateExportWriter(qint16 exportType)
{
    return factory() ? factory()(exportType) : nullptr;
}
