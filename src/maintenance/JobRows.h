#pragma once

#include <QString>

#include <functional>

// How a repair job walks the rows it selected. The window hands its run here (the counters, the
// pending events, the log of the rows that failed); a test or a bench walks them plainly.
struct JobRows
{
    // After the selection, before the first row.
    std::function<void(int total)> started;
    // Works on one row (work returns 0 done, 1 nothing to do, -1 failed); false stops the job.
    std::function<bool(const QString& key, const std::function<short()>& work)> row;
    // Waits until the rows' commits are on the disk (a window's run syncs its commits together): a job's
    // log says its run finished only after it. False when that failed: the run has stopped.
    std::function<bool()> synced;

    void start(int total) const
    {
        if (started)
            started(total);
    }
    bool commitsOnDisk() const { return !synced || synced(); }
    bool run(const QString& key, const std::function<short()>& work) const
    {
        if (row)
            return row(key, work);
        work();
        return true;
    }
};
