// The text forms in which a record enters the engine: the ISO 2709 text (IsoToMarc, the "U" form
// among them, whose directory counts UTF-16 bytes) and the stored text the loaders parse
// (StoredTextToMarc), in plain and in wide storage. Whatever form a record came in, what the engine
// writes of it reads back as the same record.
//
// The first byte chooses how the rest becomes text: even, as GBK (as files and plain storage hold
// it); odd, as UTF-8 (any character, as wide storage and the "U" form can hold).
#include "MarcFuzzing.h"

#include "platform/text/Gbk.h"

namespace {

void enter(const QString& text, bool stored)
{
    MarcRecord record;
    QString why;
    const short status = stored ? StoredTextToMarc(text, record, &why) : IsoToMarc(text, record, &why);
    if (status != 0) {
        FUZZ_CHECK(!why.isEmpty(), QStringLiteral("a record refused without a reason"));
        return;
    }
    FUZZ_CHECK(size_t(record.count) == record.dir.size(), QStringLiteral("count %1").arg(record.count));
    FUZZ_CHECK(record.data.isWide() == gUnicodeMarc, QStringLiteral("data part in the other storage mode"));
    if (!stored && text.startsWith(u'U'))
        FUZZ_CHECK(record.uflag == -1, QStringLiteral("a \"U\" form record without its flag"));
    fuzz::CheckRoundTrip(record, stored ? "stored text" : (text.startsWith(u'U') ? "U form" : "ISO text"));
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
