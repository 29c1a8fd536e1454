#pragma once

#include "MarcTestSupport.h"

#include "marc/MarcRecord.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <tuple>

// Tests of stored records: a fresh database per test on one backend, in plain or wide storage, with
// the starting index parameters loaded, the operator ADM logged in and the MARC engine's reports
// collected instead of shown.
using StoreParam = std::tuple<TestBackend, bool>; // backend, wide storage

class MarcStoreTest : public ::testing::TestWithParam<StoreParam>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects the program to a fresh database of the test's backend and storage, in a program folder
    // of its own; the database before and its folder go.
    void openFreshDatabase();
    // A record of a tests/data/marc file, of the given family and type, with its attributes set.
    static MarcRecord fixtureRecord(const char* file, int index, short kind, const QString& marcType);
    static MarcRecord load(short kind, const QString& recno);
    // The rows of a select, each row's cells joined by "|" (NULL as "<null>", a number in plain digits).
    static QStringList rows(const QString& sql);
    static int count(const QString& sql);
    // The index rows of a record as "grp|field|term", sorted.
    static QStringList indexRows(short kind, const QString& recno);

    std::unique_ptr<TestDatabase> database;
    QStringList reports; // the descriptions of the failures reported
};

std::string StoreName(const ::testing::TestParamInfo<StoreParam>& info);

#define OSTREL_STORE_PARAMS(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(Storage, Suite,                                                                           \
        ::testing::Combine(::testing::Values(TestBackend::Sqlite, TestBackend::Postgres), ::testing::Bool()),          \
        StoreName)
