/*
 * One flag, cleared before the database is called, lets commit or rollback end the transaction
 * only once, the destructor's rollback included.
 */
#include "marc/OwnTransaction.h"

#include "core/LibDb.h"

OwnTransaction::OwnTransaction(bool own)
    : m_open(own)
{
    if (m_open)
        LIB_DB_BeginTrans();
}

OwnTransaction::~OwnTransaction()
{
    rollback();
}

short OwnTransaction::commit()
{
    if (!m_open)
        return 0;
    m_open = false;
    return LIB_DB_CommitTrans();
}

void OwnTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    LIB_DB_Rollback();
}
