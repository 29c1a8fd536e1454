/*
 * Turns values and SQL held in Qt types into the text PostgreSQL reads. A parameter list takes two
 * passes: the first writes every text into one shared buffer and notes offsets, the second turns
 * the offsets into pointers, which hold only while that buffer stays unchanged. A column of rows
 * is likewise measured first and then written as one array literal. Placeholder numbering is a
 * separate single scan over the SQL.
 */
#include "platform/db/PgParams.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace db {

PgParamValues::PgParamValues(const QVariantList& params)
{
    const qsizetype n = params.size();
    QVarLengthArray<qsizetype, 16> at(n);
    // Three bytes for each UTF-16 unit is the most UTF-8 can need, and one more holds the NUL.
    // Only held strings are counted, so other values may still make the buffer grow and move; that
    // is why offsets are noted here and not pointers.
    qsizetype room = 0;
    for (const QVariant& v : params) {
        if (const QString* text = heldText(v))
            room += text->size() * 3 + 1;
    }
    m_text.reserve(room);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant& v = params[i];
        if (!v.isValid() || v.isNull()) {
            // An offset is never negative, so -1 can stand for NULL and stay distinct from an
            // empty text, which gets a real offset to a lone NUL.
            at[i] = -1;
            continue;
        }
        at[i] = m_text.size();
        // Seventeen significant digits are enough for a double to be read back exactly.
        if (const QString* text = heldText(v))
            appendUtf8(*text);
        else if (v.typeId() == QMetaType::Bool)
            m_text += v.toBool() ? '1' : '0';
        else if (v.typeId() == QMetaType::Double)
            m_text += QByteArray::number(v.toDouble(), 'g', 17);
        else
            m_text += v.toString().toUtf8();
        m_text += '\0';
    }
    // The buffer is complete: its place no longer moves.
    m_values.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        m_values[i] = at[i] < 0 ? nullptr : m_text.constData() + at[i];
}

void PgParamValues::appendUtf8(const QString& text)
{
    const qsizetype start = m_text.size();
    // Grown to the worst case at once, so that out stays valid through the loop and the eight-byte
    // stores stay inside the buffer; the excess is cut off at the end.
    m_text.resize(start + text.size() * 3);
    char* out = m_text.data() + start;
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = in + text.size();
    while (in != end) {
#if defined(__SSE2__)
        // A run of ASCII, which most values are, goes eight characters at a time.
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        while (end - in >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            // The mask is 0xFFFF only when all eight units are below 0x80. Otherwise the narrower
            // steps below take the units up to the first other character, and the outer loop then
            // tries eight again.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
            out += 8;
            in += 8;
        }
#endif
        while (end - in >= 4) {
            quint64 four;
            std::memcpy(&four, in, sizeof four);
            if (four & 0xFF80FF80FF80FF80ULL)
                break;
            out[0] = char(in[0]);
            out[1] = char(in[1]);
            out[2] = char(in[2]);
            out[3] = char(in[3]);
            out += 4;
            in += 4;
        }
        if (in == end)
            break;
        const char16_t u = *in++;
        // For example U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        if (u < 0x80) {
            *out++ = char(u);
        } else if (u < 0x800) {
            *out++ = char(0xC0 | (u >> 6));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            // Drops what was written of this text so far and encodes it again whole; out is stale
            // from here on, hence the return.
            m_text.truncate(start);
            m_text += text.toUtf8();
            return;
        } else {
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
    }
    m_text.truncate(out - m_text.constData());
}

QString columnAsTextArray(const QVector<QVariantList>& rows, qsizetype column)
{
    // Each element's text as it goes: the value's own, or its conversion; nullptr for NULL.
    std::vector<QString> converted;
    QVarLengthArray<const QString*, 64> texts(rows.size());
    qsizetype room = 2;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows[r];
        // A row too short to have this column counts as NULL, so the array keeps one element per
        // row.
        const QVariant* value = column < row.size() ? &row[column] : nullptr;
        const QString* text = nullptr;
        if (value && value->isValid() && !value->isNull()) {
            text = heldText(*value);
            if (!text) {
                converted.reserve(size_t(rows.size())); // never grows again: the pointers stay
                converted.push_back(value->toString());
                text = &converted.back();
            }
        }
        texts[r] = text;
        // Worst case: every character escaped, two quotes and a comma; or NULL and a comma. The
        // rows a"b and NULL reserve 2 + 9 + 5 = 16 and fill 13: {"a\"b",NULL}.
        room += text ? 2 * text->size() + 3 : 5;
    }
    QString array(room, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(array.data());
    char16_t* const begin = out;
    *out++ = u'{';
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r)
            *out++ = u',';
        const QString* text = texts[r];
        if (!text) {
            for (const char16_t c : { u'N', u'U', u'L', u'L' })
                *out++ = c;
            continue;
        }
        *out++ = u'"';
        for (const QChar c : *text) {
            if (c == u'"' || c == u'\\')
                *out++ = u'\\';
            *out++ = c.unicode();
        }
        *out++ = u'"';
    }
    *out++ = u'}';
    array.truncate(out - begin);
    return array;
}

QString numberPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    bool inQuote = false;
    for (QChar c : sql) {
        // A doubled quote inside a literal flips the flag twice and so leaves it as it was. "a = ?
        // and b = 'x?' and c = ?" gets $1 and $2, and the middle one stays.
        if (c == u'\'')
            inQuote = !inQuote;
        if (c == u'?' && !inQuote)
            out += u'$' + QString::number(++n);
        else
            out += c;
    }
    return out;
}

} // namespace db
