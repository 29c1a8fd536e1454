#pragma once

#include <benchmark/benchmark.h>

// The phases of storing generated MARC records (see MarcStoreBench.cpp), shared by the benchmarks
// that compare other bulk jobs with them. Records are numbered 1 to count in the order they are saved.

// Saves count generated records (CNMARC and USMARC alternately) through SaveMarc, numbered afresh.
bool SaveGeneratedRecords(int count);
// Loads records 1 to count.
bool LoadStoredRecords(int count);
// Loads and re-indexes records 1 to count (RebuildMarcIndex).
bool ReindexStoredRecords(int count);

// How many records (OSTREL_BENCH_RECORDS, default 100,000).
int BenchRecordCount();

// Runs one phase, reporting its records per second and peak memory under the given name; the
// phase's seconds are returned in *seconds when given.
bool RunPhase(benchmark::State& state, const char* name, int count, bool (*run)(int), double* seconds = nullptr);
