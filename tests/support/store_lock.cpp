/*
 * Runs the store_lock_holder program on a store and waits up to ten seconds for its "locked" line.
 * release closes the program's stdin, which makes it roll back and exit, and kills it if it has
 * not finished within ten seconds.
 */
#include "support/store_lock.h"

#include <QStringList>

namespace quintar::test {

StoreLockHolder::StoreLockHolder(const std::string& storePath, Mode mode)
{
    QStringList arguments { QString::fromStdString(storePath) };
    if (mode == Mode::Exclusive)
        arguments << QStringLiteral("exclusive");
    process_.start(QStringLiteral(STORE_LOCK_HOLDER), arguments);
    locked_ = process_.waitForReadyRead(10000) && process_.readLine().trimmed() == "locked";
}

StoreLockHolder::~StoreLockHolder()
{
    release();
}

void StoreLockHolder::release()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished();
}

} // namespace quintar::test
