#pragma once

#include "platform/unzip/cUnzip.h"

namespace fuzz {

// Whether extracting the archive could write so much that a run would be slow: entries declaring
// more than 64 MiB together, but no more than the 1 GiB an archive is refused over (which is refused
// before anything is written, and so is cheap). The fuzzing runs skip those.
inline bool UnpacksTooSlowly(const QString& archive)
{
    cUnzip listed;
    listed.setZipFile(archive);
    listed.Directory();
    qint64 declared = 0;
    for (qint32 i = 1; i <= listed.FileCount(); ++i)
        declared += qMin(listed.FileUnpackedSize(i), cUnzip::kMaxUnpackedBytes + 1);
    return declared > (qint64(64) << 20) && declared <= cUnzip::kMaxUnpackedBytes;
}

} // namespace fuzz
