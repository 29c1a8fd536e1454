// One phrase of the pinyin word list read as stored, on both backends.
#include "catalogaids/WordRecord.h"
#include "core/LibDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class PhraseRecordTest : public ConnectedBackendTest
{
};

} // namespace

// Each field is the stored value byte for byte, as another client may have written it: capitals and
// blanks kept, and a serial that differs by a trailing blank is a phrase of its own. A serial no row
// has is no phrase.
TEST_P(PhraseRecordTest, ALoadedPhraseHoldsItsStoredValues)
{
    execute(QStringLiteral("INSERT INTO word_lst (id, zw, py) VALUES ('7', '中国', 'zhong guo')"));
    execute(QStringLiteral("INSERT INTO word_lst (id, zw, py) VALUES ('7 ', ' 中华 ', 'Zhong Hua  ')"));
    execute(QStringLiteral("INSERT INTO word_lst (id, zw, py) VALUES ('08', 'ABC', 'abc')"));
    const struct
    {
        const char* serial;
        bool found;
        const char* phrase;
        const char* pinyin;
    } cases[] = {
        { "7", true, "中国", "zhong guo" },
        { "7 ", true, " 中华 ", "Zhong Hua  " },
        { "08", true, "ABC", "abc" },
        { "8", false, "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        const QString serial = QString::fromUtf8(c.serial);
        StoredPhrase phrase;
        ASSERT_EQ(LoadPhrase(serial, phrase), 0) << gErrDesc.toStdString();
        EXPECT_EQ(phrase.found, c.found);
        EXPECT_EQ(phrase.serial, c.found ? serial : QString());
        EXPECT_EQ(phrase.phrase, QString::fromUtf8(c.phrase));
        EXPECT_EQ(phrase.pinyin, QString::fromUtf8(c.pinyin));
    }
}

OSTREL_BOTH_BACKENDS(PhraseRecordTest);
