/*
 * Raising a failure fills both the error record and the run-time error; reporting it is a separate
 * step that calls the one reporter installed at the time. SilencedMarcReports swaps its own
 * reporter into that slot for a while.
 */
#include "marc/MarcErrors.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/LogFile.h"

namespace {

// The run-time error number of an engine failure: the reporter shows its general message for it and
// logs the description.
constexpr int kEngineFailure = 1000;

void logAndClear()
{
    LIB_WriteLogFile(QString(), gErrSource + QStringLiteral(": ") + gErrDesc, 0);
    ClearRuntimeError();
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
    SetRuntimeError(kEngineFailure, description, source);
}

void RaiseMarcRefusal(const QString& source, const QString& description)
{
    FillErrorRecord(ErrKind::None, -1, description, source);
    SetRuntimeError(RuntimeErr::Refused, description, source);
}

void ReportMarcError()
{
    reporter()();
}

std::function<void()> SetMarcErrorReporter(std::function<void()> r)
{
    std::function<void()> previous = std::move(reporter());
    // The move above emptied the slot, so it is filled again here, and never with an empty
    // function, which ReportMarcError could not call.
    reporter() = r ? std::move(r) : std::function<void()>(logAndClear);
    return previous;
}

// The reporter captures this object's address, so the object must stay where it is until restore()
// has run.
SilencedMarcReports::SilencedMarcReports()
    : m_replaced(SetMarcErrorReporter([this] {
        if (!m_first)
            m_first = CurrentErrorRecord();
        ClearRuntimeError();
        ClearErrorRecord();
    }))
{
}

SilencedMarcReports::~SilencedMarcReports()
{
    restore();
}

void SilencedMarcReports::restore()
{
    if (m_restored)
        return;
    // A second run would install the emptied m_replaced, and so logAndClear in place of the
    // program's reporter.
    m_restored = true;
    SetMarcErrorReporter(std::move(m_replaced));
}

ErrorRecord SilencedMarcReports::failure() const
{
    return m_first.value_or(CurrentErrorRecord());
}
