#pragma once

// The transaction of one record when the MARC engine owns it: begun at construction and rolled back
// at destruction unless it was committed, so no failure leaves it open. When the caller owns the
// transaction (own false), it neither begins, commits nor rolls back anything.
class RecordTransaction
{
public:
    explicit RecordTransaction(bool own);
    ~RecordTransaction();
    RecordTransaction(const RecordTransaction&) = delete;
    RecordTransaction& operator=(const RecordTransaction&) = delete;

    // 0 committed; -1 when the commit failed (the error record says why; the work is rolled back).
    short commit();
    void rollback();

private:
    bool m_open;
};
