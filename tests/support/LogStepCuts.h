#pragma once

#include "support/PowerCut.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The embedded database as a power cut leaves it at every step of a job's log, for a job run in a program
// of its own under the power-cut model (PowerCut). The program records: at each step of the log (a line
// written, the log synced, its mark taken away) the database's files are cut into a folder of that step,
// once for each cut asked for, beside the log as it was synced then and a note of whether its mark was
// gone. The test then reads the steps back and checks each cut database against the log.
class LogStepCuts
{
public:
    // One cut at a step: how many of the database's writes since its last sync it keeps, and how many bytes
    // of the next one it tears.
    struct Cut
    {
        int kept = 0;
        int tornBytes = 0;
    };
    // The cuts made at a step, given the number of writes since the database's last sync.
    using CutsAt = std::function<QList<Cut>(int unsynced)>;

    // In the job's program, before its database opens: the power-cut model is set from here on.
    LogStepCuts();
    // Stops watching; the database must be closed before.
    ~LogStepCuts();
    LogStepCuts(const LogStepCuts&) = delete;
    LogStepCuts& operator=(const LogStepCuts&) = delete;

    // Records every step of the log at logPath into folder (which must exist), each step cut as cuts says,
    // until the object ends.
    void watch(const QString& logPath, const QString& folder, const CutsAt& cuts);

    // In the test: the steps recorded into folder, in the order taken.
    struct CutDatabase
    {
        QString file; // the database file as the cut left it
        bool keptNone = false; // the cut lost every write since the database's last sync
        QString name; // the step and the cut, for a failure's message
    };
    struct Step
    {
        QByteArray log; // the log's bytes as synced at the step
        bool finished = false; // its mark was gone
        QList<CutDatabase> cuts;
    };
    static QList<Step> Read(const QString& folder, const QString& databaseName);

private:
    PowerCut m_cut;
    bool m_watching = false;
};
