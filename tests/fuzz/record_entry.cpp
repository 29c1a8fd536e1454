// The text forms in which a record enters the engine: the ISO 2709 text (IsoToMarc, the "U" form
// among them, whose directory counts UTF-16 bytes) and the stored text the loaders parse
// (StoredTextToMarc), in plain and in wide storage. Whether a text is taken, and what record it gives,
// is held to the reading of the format written out from its rules in MarcFuzzing.h (FormOfText), not
// to the parser's own code: a text refused that the format accepts fails as surely as one taken that
// it refuses. Whatever form a record came in, what the engine writes of it reads back as the same
// record.
//
// The first byte chooses how the rest becomes text: even, as GBK (as files and plain storage hold
// it); odd, as UTF-8 (any character, as wide storage and the "U" form can hold).
#include "MarcFuzzing.h"

#include "platform/text/Gbk.h"

namespace {

void enter(const QString& text, bool stored)
{
    const bool uForm = !stored && text.startsWith(u'U');
    const char* form = stored ? "stored text" : (uForm ? "U form" : "ISO text");
    const fuzz::FormReading expected = fuzz::AsHeld(fuzz::FormOfText(text, uForm, gUnicodeMarc), gUnicodeMarc);
    MarcRecord record;
    QString why;
    const short status = stored ? StoredTextToMarc(text, record, &why) : IsoToMarc(text, record, &why);
    FUZZ_CHECK((status == 0) == expected.taken(),
        QStringLiteral("%1 (%2 storage): the parser %3, the format says %4")
            .arg(QString::fromLatin1(form), gUnicodeMarc ? QStringLiteral("wide") : QStringLiteral("plain"),
                status == 0 ? QStringLiteral("reads ") + fuzz::FormOfRecord(record).describe()
                            : QStringLiteral("refuses it (%1)").arg(why),
                expected.describe()));
    if (status != 0) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("a record refused without a reason"));
        return;
    }
    FUZZ_CHECK(size_t(record.count) == record.dir.size(), QStringLiteral("count %1").arg(record.count));
    FUZZ_CHECK(record.data.isWide() == gUnicodeMarc, QStringLiteral("data part in the other storage mode"));
    FUZZ_CHECK(record.uflag == (uForm ? -1 : 0), QStringLiteral("%1 with the flag %2").arg(form).arg(record.uflag));
    const fuzz::FormReading got = fuzz::FormOfRecord(record);
    FUZZ_CHECK(got == expected,
        QStringLiteral("%1: the parser reads %2\n  the format says %3").arg(form, got.describe(), expected.describe()));
    fuzz::CheckRoundTrip(record, form);
}

} // namespace

// No window is ever made here.
fuzz::Application fuzz::TargetApplication()
{
    return fuzz::Application::Core;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::QuietMarcErrors(), true);
    Q_UNUSED(quiet);
    fuzz::Input input(data, size);
    const bool utf8 = input.byte() & 1;
    const QString text = utf8 ? QString::fromUtf8(input.rest()) : gbk::decode(input.rest());
    for (const bool wide : { false, true }) {
        gUnicodeMarc = wide;
        enter(text, false);
        enter(text, true);
    }
    gUnicodeMarc = false;
    return 0;
}
