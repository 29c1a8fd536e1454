#pragma once

#include <QByteArray>

// Generated MARC records of realistic shape for round trips and benchmarks: CNMARC (even numbers)
// and USMARC (odd numbers) bibliographic records with Chinese text in GBK, 20 to 40 fields and 1 to
// 2 KB each. The layout is computed here, independently of the engine, so a parse and write of a
// generated record can be checked against these bytes. The same seed gives the same records.
namespace marcsamples {

// The ISO 2709 bytes of record n.
QByteArray GenerateRecord(quint32 seed, int n);
// count records one after another, as exchange files hold them (each ended by 0x1D).
QByteArray GenerateFile(quint32 seed, int count);

} // namespace marcsamples
