/*
 * Links the run to whichever writer the installed factory makes, and feeds that writer the
 * selected record numbers page by page.
 */
#include "marcexchange/ExportWriter.h"

#include "core/LibDb.h"
#include "core/ResultShape.h"
#include "marcexchange/ExportRules.h"
#include "marcexchange/MarcExchangeParam.h"

namespace {

ExportWriterFactory& factory()
{
    // Built on first use, so a factory can be installed even while other static objects are still
    // being initialised.
    static ExportWriterFactory f;
    return f;
}

} // namespace

MarcExportWriter::~MarcExportWriter() = default;

void MarcExportWriter::setRecordList(const ResultShape&) { }

KeySelection MarcExportWriter::recordSelection() const
{
    return RecordSelection(MarcExchangeParam.JoinKind, MarcExchangeParam.FullCond);
}

short ForEachExportRecord(MarcExportWriter& writer, const std::function<bool(const QString& recno)>& visit)
{
    return ForEachKey(writer.recordSelection(), [&](const ResultShape& page, int row) {
        // Row 0 marks a new page, so the writer has the whole list before visit gets its first
        // record.
        if (row == 0)
            writer.setRecordList(page);
        return visit(SelectedCellText(page.value(0, row)));
    });
}

ExportWriterFactory SetExportWriterFactory(ExportWriterFactory f)
{
    return std::exchange(factory(), std::move(f));
}

std::unique_ptr<MarcExportWriter> CreateExportWriter(ExportKind kind)
{
    // Calling an empty std::function would throw, hence the check.
    return factory() ? factory()(kind) : nullptr;
}
