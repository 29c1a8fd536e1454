#pragma once

#include <QString>

#include <gtest/gtest.h>

// The project's shared data (real MARC records written by libraries) lives beside the checkout, not
// in it: a bare clone has none, and every test that needs it skips with the one message below.

// The folder of the shared data: OSTREL_SHARED_DATA when the run sets it (an empty folder stands for
// a machine without the data), else the folder the build found; empty when there is none. Asked by a
// test whose name the run without the data would not find (kSharedDataTestNames), it fails that test.
QString SharedDataFolder();

// Whether the shared data holds MARC files (*.mrc) in its folder marc/<folder>.
bool HasSharedMarcFiles(const QString& folder);

// scripts/test runs the tests on the shared data once more against an empty folder and finds them by
// name: each holds one of these words in its name, and reading the data from a test named otherwise
// fails that test.
inline constexpr const char* kSharedDataTestNames = "Real|Shared|WrittenByLibraries";

inline constexpr const char* kNoSharedData = "no shared MARC records here (OSTREL_SHARED_DATA)";

// Skips the running test when the shared data holds no MARC file in marc/<folder>.
#define SKIP_WITHOUT_SHARED_MARC(folder)                                                                               \
    if (!HasSharedMarcFiles(QStringLiteral(folder)))                                                                   \
    GTEST_SKIP() << kNoSharedData
