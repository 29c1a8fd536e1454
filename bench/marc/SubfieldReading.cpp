/*
 * Turns a fixed table of field references into strings once, then walks a record through the
 * shared cursor for each of them, counting the values found.
 */
#include "SubfieldReading.h"

#include "marc/FieldCursor.h"

namespace {

// A three-digit tag, then the subfield code, whose case counts (200a and 200A are separate
// entries); 2456 is subfield 6 of 245. Control fields such as 001 have the tag alone.
const char* const kReferences[] = { "001", "003", "005", "008", "010a", "010d", "020a", "020c", "040a", "040c", "040d",
    "050a", "050b", "100a", "1006", "101a", "102a", "102b", "105a", "106a", "200a", "200A", "200e", "200f", "210a",
    "210c", "210d", "215a", "215d", "225a", "245a", "245c", "2456", "260a", "260b", "260c", "300a", "300c", "320a",
    "330a", "4611", "490a", "500a", "504a", "520a", "546a", "606a", "606x", "606y", "650a", "650x", "650z", "690a",
    "690v", "700a", "700e", "701a", "701A", "7014", "702a", "7024", "801a", "801b", "801c", "880a", "8806", "905a",
    "905b", "905f" };

} // namespace

std::vector<QString> GeneratedSubfieldReferences()
{
    std::vector<QString> refs;
    for (const char* s : kReferences)
        refs.push_back(QString::fromLatin1(s));
    return refs;
}

qint64 ReadEverySubfield(const MarcRecord& record, const std::vector<QString>& refs)
{
    qint64 values = 0;
    for (const QString& ref : refs) {
        // The cursor keeps its place between calls, so each reference must rewind it; the first
        // empty value ends that reference's count.
        ResetMarcCursor();
        while (!NextSubfieldValue(record, ref).isEmpty())
            ++values;
    }
    return values;
}
