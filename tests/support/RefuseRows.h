#pragma once

#include "support/TestDatabase.h"

#include <QStringList>

// When a refusal set up by RefuseRowsSql strikes: at the statement, or (PostgreSQL only, by a
// deferred constraint trigger) at the commit of its transaction.
enum class RefuseWhen
{
    AtOnce,
    AtCommit
};

// The statements that make a statement of operation ("INSERT", "UPDATE" ...) on table fail with
// "refused" for the rows condition names (NEW or OLD), as a server's own rules may refuse them.
QStringList RefuseRowsSql(TestBackend backend, const QString& table, const QString& operation, const QString& condition,
    RefuseWhen when = RefuseWhen::AtOnce);
