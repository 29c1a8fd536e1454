#pragma once

#include "BenchSupport.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <functional>

// The phases of storing generated MARC records (see MarcStoreBench.cpp), shared by the benchmarks
// that compare other bulk jobs with them. Records are numbered 1 to count in the order they are saved.

// The ISO 2709 bytes of generated record n (from 0), as the save phase parses it.
QByteArray GeneratedRecord(int n);
// Generated record n as the internal export writes it, one line of the import wizard's file: numbered
// number in 001, with 0-3 call numbers in 905 and 0-5 copies in 906 in place of the generated ones.
// Empty when the record cannot be written.
QByteArray ExportedRecordLine(int n, qint64 number);
// Saves count generated records (CNMARC and USMARC alternately) through SaveMarc, numbered afresh.
bool SaveGeneratedRecords(int count);
// Writes the rows the save phase stored once more with the database's own means alone (see
// MarcStoreFloor.h), reporting its rate as floor_records_per_s and save_to_floor, the save phase's
// rate over it, save_to_floor_cpu the same share in processor time (the floor's over the save's, as
// the last RunPhase measured it: this process's and, on PostgreSQL, the server process's), and its peak memory as
// floor_peak_MB; saveSeconds is the save phase's time. The tables hold the same rows afterwards.
bool RunFloorPhase(benchmark::State& state, int count, double saveSeconds);
// The first and the last slice of the last save phase (5,000 records, or a quarter of a smaller run):
// each slice's records per second and processor time per record, and per record the read calls of the
// process, the pages the program's SQLite connection had to read (its page cache lacking them) and the
// bytes it wrote (on SQLite: the pages it appended to the log, and the rest, the checkpoints' copies),
// so that a save into a nearly empty database can be told from one into a full one; and the ratios of
// the last slice's time and processor time to the first's (save_last_to_first_time, _cpu, and
// _thread_cpu for the saving thread alone).
// RunFloorPhase gives the floor's two slices likewise.
void ReportSaveSlices(benchmark::State& state);
// Loads records 1 to count.
bool LoadStoredRecords(int count);
// Loads and re-indexes records 1 to count (RebuildMarcIndex).
bool ReindexStoredRecords(int count);

// How many records (OSTREL_BENCH_RECORDS, default 100,000).
int BenchRecordCount();

// Runs one phase, reporting its records per second, the processor time this process spent per record
// (cpu_us_per_record), on PostgreSQL the server process's (server_cpu_us_per_record), its peak
// memory (peak_MB, and peak_anon_MB without mapped files), and per record its read and write calls
// (io_calls_per_record), the KB it wrote (kb_written_per_record) and its waits (waits_per_record: the
// process's; thread_waits_per_record: the phase's own thread's) under the given name; the phase's seconds are returned
// in *seconds when given. Generating the saved records is not counted.
bool RunPhase(benchmark::State& state, const char* name, int count, const std::function<bool(int)>& run,
    double* seconds = nullptr);

// The processor time of the last phase RunPhase ran, in seconds: this process's (without the work the
// benchmark does for itself) and, on PostgreSQL, the server process's that serves it. A ratio of two
// phases taken on it is what the program spends beside what the other spends, which a busy machine
// changes little, unlike the wall time.
double LastPhaseCpuSeconds();

// A fresh database for the phases (backend and storage from the benchmark's two arguments: postgres,
// wide) with the index parameters loaded, the operator BNCH logged in and the engine's reports kept
// as the failure text instead of shown. When it cannot be had, the benchmark is skipped with the reason
// and ok() is false.
class PhaseSession
{
public:
    explicit PhaseSession(benchmark::State& state);
    ~PhaseSession();
    PhaseSession(const PhaseSession&) = delete;
    PhaseSession& operator=(const PhaseSession&) = delete;

    bool ok() const { return m_ok; }
    // The last failure the engine reported, or the given text when it reported none.
    std::string failure(const char* otherwise = "a phase failed") const;

private:
    BenchDatabase m_database;
    QString m_failure;
    bool m_ok = false;
};

// Registers a benchmark of the phases once per backend and storage mode (the arguments PhaseSession
// reads), one iteration each.
#define OSTREL_PHASE_BENCHMARK(function)                                                                               \
    BENCHMARK(function)                                                                                                \
        ->ArgNames({ "postgres", "wide" })                                                                             \
        ->Args({ 0, 0 })                                                                                               \
        ->Args({ 0, 1 })                                                                                               \
        ->Args({ 1, 0 })                                                                                               \
        ->Args({ 1, 1 })                                                                                               \
        ->Iterations(1)                                                                                                \
        ->Unit(benchmark::kSecond)
