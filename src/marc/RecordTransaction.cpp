/*
 * Starts, commits or rolls back a database transaction at most once: commit and rollback clear the
 * open flag before calling the library, so the destructor's rollback then does nothing.
 */
#include "marc/RecordTransaction.h"

#include "core/LibDb.h"

RecordTransaction::RecordTransaction(bool own)
    : m_open(own)
{
    if (m_open)
        LIB_DB_BeginTrans();
}

RecordTransaction::~RecordTransaction()
{
    rollback();
}

short RecordTransaction::commit()
{
    if (!m_open)
        return 0;
    m_open = false;
    return LIB_DB_CommitTrans();
}

void RecordTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    LIB_DB_Rollback();
}
