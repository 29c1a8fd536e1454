/*
 * Turns each step a program takes on its log into a numbered folder, and reads such folders back
 * as a list of steps. watch installs a callback that follows the bytes written and synced, cuts
 * the database into subfolders of the step and lays the synced log beside them. Read depends on
 * the same file names and on the folders sorting in step order.
 */
#include "support/LogStepCuts.h"

#include "platform/files/JobLogs.h"
#include "platform/files/WholeFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kLogName = QStringLiteral("log.synced");
const QString kFinishedName = QStringLiteral("finished");
const QString kCutPrefix = QStringLiteral("kept");

} // namespace

LogStepCuts::LogStepCuts() = default;

LogStepCuts::~LogStepCuts()
{
    // The callback holds this object, so it must be gone before the object is.
    if (m_watching)
        WatchWholeFileSteps({});
}

void LogStepCuts::watch(const QString& logPath, const QString& folder, const CutsAt& cuts)
{
    m_watching = true;
    WatchWholeFileSteps([this, logPath, folder, cuts, written = QByteArray(), synced = QByteArray(), markGone = false,
                            step = 0](const WholeFileStep& s) mutable {
        // Only a sync moves the written bytes into what is recorded, so a line written but not yet
        // synced is missing from that step's log.
        if (s.path == logPath && s.kind == WholeFileStep::Write)
            written += s.bytes;
        else if (s.path == logPath && s.kind == WholeFileStep::Sync)
            synced = written;
        else if (s.path == JobLog::RunningMarkPath(logPath) && s.kind == WholeFileStep::Remove)
            markGone = true;
        else
            return;
        // Leading zeros make name order equal step order up to 9999: step 12 becomes 0012.
        const QString at = folder + QStringLiteral("/%1").arg(++step, 4, 10, QLatin1Char('0'));
        for (const Cut& cut : cuts(m_cut.unsyncedWrites())) {
            const QString cutFolder = at + u'/' + kCutPrefix + QString::number(cut.kept);
            if (QDir(cutFolder).exists())
                continue; // the same cut asked twice, when few writes are unsynced
            QDir().mkpath(cutFolder);
            m_cut.cutInto(cutFolder, cut.kept, cut.tornBytes);
        }
        QFile log(at + u'/' + kLogName);
        if (log.open(QIODevice::WriteOnly))
            log.write(synced);
        // Opening creates the empty file; Read looks only at whether it exists.
        if (markGone)
            QFile(at + u'/' + kFinishedName).open(QIODevice::WriteOnly);
    });
}

QList<LogStepCuts::Step> LogStepCuts::Read(const QString& folder, const QString& databaseName)
{
    QList<Step> steps;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir at(QDir(folder).filePath(name));
        Step step;
        QFile log(at.filePath(kLogName));
        if (log.open(QIODevice::ReadOnly))
            step.log = log.readAll();
        else
            ADD_FAILURE() << "no log recorded at step " << name.toStdString();
        step.finished = at.exists(kFinishedName);
        for (const QString& cut : at.entryList({ kCutPrefix + u'*' }, QDir::Dirs, QDir::Name))
            step.cuts << CutDatabase { QDir(at.filePath(cut)).filePath(databaseName), cut == kCutPrefix + u'0',
                name + u'/' + cut };
        steps << step;
    }
    return steps;
}
