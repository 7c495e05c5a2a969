#pragma once

#include <QIODevice>

class QFile;
class SaveTransaction;

// A write-only sequential device over one work file of a save transaction,
// so that writers taking a QIODevice fail the way the transaction's own
// writes do: recorded with the target's name and the system's reason.
class TransactionDevice : public QIODevice
{
public:
    TransactionDevice(SaveTransaction &transaction, QFile *work);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    SaveTransaction &m_transaction;
    QFile *m_work;
};
