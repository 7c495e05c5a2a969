/*
 * Opens itself write-only and unbuffered, so each write goes straight to the transaction; a failed
 * transaction write makes writeData return -1.
 */
#include "batch/transactiondevice.h"

#include "facet/savetransaction.h"

TransactionDevice::TransactionDevice(SaveTransaction &transaction, QFile *work)
    : m_transaction(transaction)
    , m_work(work)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TransactionDevice::readData(char *, qint64)
{
    return -1;
}

qint64 TransactionDevice::writeData(const char *data, qint64 size)
{
    return m_transaction.write(m_work, data, size) ? size : -1;
}
