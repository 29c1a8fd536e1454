#include "marcexchange/ExportWriter.h"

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

ExportWriterFactory SetExportWriterFactory(ExportWriterFactory f)
{
    return std::exchange(factory(), std::move(f));
}

std::unique_ptr<MarcExportWriter> CreateExportWriter(qint16 exportType)
{
    return factory() ? factory()(exportType) : nullptr;
}
