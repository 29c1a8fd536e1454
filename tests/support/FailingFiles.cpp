/*
 * Hooks the program's file calls and makes a chosen write or sync fail. The hook picks the files
 * that count, and call() decides: zero lets the call go ahead, anything else is the error it fails
 * with.
 */
#include "support/FailingFiles.h"

#include "core/LogFile.h"
#include "platform/files/WholeFiles.h"

#include <QStringList>

FailingFiles::FailingFiles(PowerCut::Fault fault, int after, int systemError, const QString& file)
    : m_fault(fault)
    , m_file(file)
    , m_before(after)
    , m_error(systemError)
{
    FailFileCallsForTest([this](FileCall kind, const QString& path, size_t* amount) {
        if (m_file.isEmpty() ? path == LogFileName() : path != m_file)
            return 0;
        return call(kind == FileCall::Sync, amount);
    });
}

FailingFiles::~FailingFiles()
{
    FailFileCallsForTest({});
}

int FailingFiles::call(bool sync, size_t* amount)
{
    (sync ? m_syncs : m_writes) += 1;
    if (!sync && m_full)
        return ENOSPC;
    const bool kind = m_fault != PowerCut::Fault::None && (m_fault == PowerCut::Fault::Sync) == sync;
    // The countdown is tested last, so only calls of the fault's kind use it up: with after 2, two
    // pass and the third fails.
    if (!kind || m_came || m_before-- > 0)
        return 0;
    m_came = true;
    switch (m_fault) {
    case PowerCut::Fault::ShortWrite:
        m_full = true;
        // The call goes ahead with half its bytes, 10 becoming 5; a single byte cannot be halved
        // and fails outright.
        if (*amount > 1) {
            *amount /= 2;
            return 0;
        }
        return ENOSPC;
    case PowerCut::Fault::DiskFull:
        m_full = true;
        return ENOSPC;
    default:
        return m_error;
    }
}

QString FailingFiles::Argument(PowerCut::Fault fault, int after, int systemError, const QString& file)
{
    // The file last and whole: a path may hold the separator.
    return QStringLiteral("%1:%2:%3:").arg(int(fault)).arg(after).arg(systemError) + file;
}

void FailingFiles::Read(const QString& argument, PowerCut::Fault* fault, int* after, int* systemError, QString* file)
{
    const QStringList parts = argument.split(u':');
    const bool named = parts.size() >= 4;
    *fault = named ? PowerCut::Fault(parts[0].toInt()) : PowerCut::Fault::None;
    *after = parts.value(1).toInt();
    *systemError = parts.value(2).toInt();
    // The split cuts a path like /a:b in two, so the file is taken as everything from the fourth
    // field on.
    if (file)
        *file = named ? argument.section(u':', 3) : QString();
}
