#pragma once

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <tuple>

// A suite whose parameter is a case and a backend (std::tuple<Case, TestBackend>): every case of the
// generator on each backend, named "<case>_Sqlite" and "<case>_Postgres" after caseName(case).
#define OSTREL_BOTH_BACKENDS_OF_CASES(Suite, cases, caseName)                                                          \
    INSTANTIATE_TEST_SUITE_P(Cases, Suite,                                                                             \
        ::testing::Combine(cases, ::testing::Values(TestBackend::Sqlite, TestBackend::Postgres)),                      \
        [](const auto& info) {                                                                                         \
            return CaseOnBackendName(caseName(std::get<0>(info.param)), std::get<1>(info.param));                      \
        })
