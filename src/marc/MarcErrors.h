#pragma once

#include "core/ErrorRecord.h"

#include <QString>

#include <functional>
#include <optional>

// Failures of the MARC engine that are no database status (a record that cannot be written, a stored
// record that cannot be parsed) go into the program's error record as run-time errors (kind 0) and
// are reported like every other failure.

// Fills the error record (kind 0, the given source and description) and sets the run-time error the
// central reporter reports for kind 0.
void RaiseMarcError(const QString& source, const QString& description);
// The same for data the engine refuses for a reason the operator can mend (a character the storage
// cannot hold): the central reporter shows the description itself, not its general message.
void RaiseMarcRefusal(const QString& source, const QString& description);

// Reports the failure that the error record holds. The program installs its central reporter
// (ShowDbError); until then, and after an empty reporter is set, the failure is written to the log
// and the record cleared. Setting a reporter returns the one it replaces, so a job that collects the
// reports for a while can put it back.
void ReportMarcError();
std::function<void()> SetMarcErrorReporter(std::function<void()> reporter);

// Holds the engine's reports back while a record is saved in one batch that falls back to a save step
// by step where it fails: the step-by-step save reports again, in its own words, whatever failed here.
// Each report is cleared as it comes; the first is kept, for the one failure the batch may still report
// (a lost connection, which ends the run). The reporter it replaced is back once restore() is called or
// the holder goes.
class SilencedMarcReports
{
public:
    SilencedMarcReports();
    ~SilencedMarcReports();
    SilencedMarcReports(const SilencedMarcReports&) = delete;
    SilencedMarcReports& operator=(const SilencedMarcReports&) = delete;

    void restore();
    // The first report held back; the error record as it stands when none was.
    ErrorRecord failure() const;

private:
    std::optional<ErrorRecord> m_first;
    std::function<void()> m_replaced;
    bool m_restored = false;
};
