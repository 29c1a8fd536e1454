#pragma once

// A transaction the MARC engine runs itself (a record's save or re-index, a number from the
// register): begun at construction and rolled back at destruction unless it was committed, so no
// failure leaves it open. When the caller owns the transaction (own false), it neither begins,
// commits nor rolls back anything.
class OwnTransaction
{
public:
    explicit OwnTransaction(bool own);
    ~OwnTransaction();
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;

    // 0 committed; -1 when the commit failed (the error record says why; the work is rolled back).
    short commit();
    void rollback();

private:
    bool m_open;
};
