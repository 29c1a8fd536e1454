#pragma once

#include "core/MessagePrompt.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// The process's peak resident memory in bytes (VmHWM), for the "peak memory" counters.
double PeakMemoryBytes();
// The peak since ResetPeakMemory of the process's own memory (its anonymous pages: heap and stacks),
// sampled every 5 ms, without the pages of files it maps. VmHWM counts those too, and on SQLite the
// database file the program maps grows with the library, while the program's own memory may not.
double PeakAnonymousBytes();
// The times the thread that samples that peak gave up the processor (a sleep every 5 ms, more the longer a
// phase runs): the benchmark's own waits, which a count of the program's waits leaves out.
qint64 SamplerWaits();
// The anonymous pages a process holds resident now, from /proc/<pid>/statm (resident less shared: the
// file-backed and shared pages); this process's with pid 0, and 0 when it cannot be read (a process
// gone).
qint64 AnonymousBytesOf(qint64 pid);
// Starts both peaks over from the memory in use now (the heap giving back what it keeps free), so a
// benchmark reports its own peak.
void ResetPeakMemory();

// The processor time this process has used, user and system, in nanoseconds.
qint64 ProcessCpuNs();
// The processor time, user and system, in nanoseconds, of the server process that serves the
// program's connection (PostgreSQL on this machine, found by pg_backend_pid()); -1 on SQLite or when
// it cannot be read. What a job costs the server, which a loaded machine changes little, unlike the
// wall time.
qint64 ServerCpuNs();

// How many rounds a benchmark that alternates two runs takes (OSTREL_BENCH_ROUNDS, otherwise the given
// count). A ratio is taken within each round, so that a change of the machine's load between rounds
// moves both of its runs alike.
int BenchRounds(int otherwise);
// The median of figures taken one a round.
double Median(std::vector<double> values);
// Sets the counters name (the median of the figures), name_min and name_max (their spread).
void ReportMedian(benchmark::State& state, const std::string& name, const std::vector<double>& values);

// A program folder with a fresh database (SQLite, or a schema of its own on OSTREL_TEST_PG),
// connected as the program connects; wideMarc builds the MARC tables for wide storage. ok() is false
// when the backend is not available.
class BenchDatabase
{
public:
    explicit BenchDatabase(bool postgres, bool wideMarc = false);
    ~BenchDatabase();
    bool ok() const { return m_ok; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_ok = false;
};

// Runs the statements on the program's connection in one transaction: a library's rows made at once
// by SQL. False, everything rolled back, when one of them fails.
bool ExecuteInOneTransaction(const QStringList& statements);

// Answers every question with OK and counts every other box (a failure message), for the runs of
// windows whose Start asks first; the program's boxes for its lifetime.
class AnswerOkPrompter : public MessagePrompter
{
public:
    AnswerOkPrompter();
    ~AnswerOkPrompter() override;
    AnswerOkPrompter(const AnswerOkPrompter&) = delete;
    AnswerOkPrompter& operator=(const AnswerOkPrompter&) = delete;
    short prompt(const MessagePrompt& m) override;
    int others = 0;

private:
    MessagePrompter* m_previous;
};

// Runs benchmarks with an application object and the server installed; with windows, a widget
// application (offscreen unless QT_QPA_PLATFORM says otherwise).
int RunBenchmarks(int argc, char** argv, bool windows = false);
