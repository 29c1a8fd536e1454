#include "marc/MarcErrors.h"

#include "core/LibDb.h"
#include "core/LogFile.h"

namespace {

void logAndClear()
{
    LIB_WriteLogFile(QString(), gErrSource + QStringLiteral(": ") + gErrDesc, 0);
    ClearErrorRecord();
}

std::function<void()>& reporter()
{
    static std::function<void()> r = logAndClear;
    return r;
}

} // namespace

void RaiseMarcError(const QString& source, const QString& description)
{
    FillErrorRecord(ErrKind::None, -1, description, source);
}

void ReportMarcError()
{
    reporter()();
}

void SetMarcErrorReporter(std::function<void()> r)
{
    reporter() = r ? std::move(r) : std::function<void()>(logAndClear);
}
