#pragma once

#include "core/JobPages.h"

#include <QString>

#include <functional>

// How a repair job walks the rows it selected. The window hands its run here (the counters, the
// pending events, the log of the rows that failed); a test or a bench walks them plainly.
struct JobRows
{
    // After the selection, before the first row.
    std::function<void(int total)> started;
    // Works on one row (work returns 0 done, 1 nothing to do, -1 failed, MarcJobRun::kLeftSelection for a row
    // gone from the selection at its turn); false stops the job.
    std::function<bool(const QString& key, const std::function<short()>& work)> row;
    // Waits until the rows' commits are on the disk (a window's run syncs its commits together): a job's
    // log says its run finished only after it. False when that failed: the run has stopped.
    std::function<bool()> synced;
    // The walk met the last row of the selection: the rows counted and not met left it meanwhile, and
    // are no rows left undone.
    std::function<void()> walked;

    void start(int total) const
    {
        if (started)
            started(total);
    }
    void walkedAll() const
    {
        if (walked)
            walked();
    }
    // Walks the rows of the selection a page at a time (ForEachPageRow); a walk that met its last row, with
    // no visit stopping it, says so (walkedAll). 0, or -1 when a page could not be read.
    short walk(const std::function<QString(const ResultShape* previous)>& pageSql,
        const std::function<bool(const ResultShape& page, int row)>& visit) const
    {
        bool whole = true;
        const short read = ForEachPageRow(pageSql, [&](const ResultShape& page, int row) {
            whole = visit(page, row);
            return whole;
        });
        if (read == 0 && whole)
            walkedAll();
        return read;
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
