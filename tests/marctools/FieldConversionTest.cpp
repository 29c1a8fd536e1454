// The field conversion tool: the conversion of one stored record as a table, the window's filters,
// its refusal of equal tags and one run through its real boxes and buttons.
#include "MarcToolsFixture.h"

#include "core/CodeTables.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "marctools/MarcBatchWork.h"
#include "marctools/frmMarcFieldConversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The bare subfield separator, without the code letter that Sub() puts behind it. The shorter
// destination list below needs it to spell out a subfield that has lost its code.
const QString SF(1, QChar(0x1F));

// Stores one known record and reads it back in pieces. The tests write ::FieldConversion with the
// leading colons when they mean the tool's own conversion type rather than something of the test
// classes.
class FieldConversion_ : public MarcToolsTest
{
protected:
    // A CNMARC record with two 690 fields among others.
    static QString storeSample()
    {
        // The second 690 stands behind 701 on purpose. A conversion to 686 must bring both fields
        // together in front of 701, which shows that the record is sorted afterwards and not
        // merely retagged. The first 690 repeats subfield a around b, so the order of the
        // converted subfields can be checked too.
        MarcRecord r = Parsed(BuildIso({ { QStringLiteral("001"), QStringLiteral("x") },
            { QStringLiteral("200"), QStringLiteral("1 ") + Sub(u'a', QStringLiteral("Title")) },
            { QStringLiteral("690"),
                QStringLiteral("  ") + Sub(u'a', QStringLiteral("1")) + Sub(u'b', QStringLiteral("2"))
                    + Sub(u'a', QStringLiteral("3")) },
            { QStringLiteral("701"), QStringLiteral(" 0") + Sub(u'a', QStringLiteral("Name")) },
            { QStringLiteral("690"), QStringLiteral("01") + Sub(u'a', QStringLiteral("X")) } }));
        r.kind = 0;
        r.marc_type = QStringLiteral("C");
        r.doc_type = QStringLiteral("01");
        r.lang = QStringLiteral("chi");
        return store(r);
    }
    // Reads the operator noted on the stored record, which tells whether a conversion saved it.
    // With no matching row, value(0) gives an empty string instead of failing.
    static QString oper(const QString& recno)
    {
        return rows(QStringLiteral("SELECT cata_oper FROM marc WHERE marc_rec_no = '%1'").arg(recno)).value(0);
    }
    // Builds a field the way storedFields() lists it: the tag, a bar, then the indicators and
    // subfields.
    static QString f(const QString& tag, const QString& body) { return tag + u'|' + body; }
};

TEST_P(FieldConversion_, EverySourceFieldBecomesADestinationFieldAndTheRecordIsSorted)
{
    const QString recno = storeSample();
    const QStringList original = storedFields(recno);
    // The untouched fields are taken from the stored record itself. Index 3 is 701, because
    // storing keeps the order given and sorting comes with the conversion.
    const QString head0 = original[0], head1 = original[1], name = original[3];
    // Conversions without the third value take the field whole; false switches to the two code
    // lists, matched by position. Source codes are worked through in list order, so with "ab" to
    // "cd" the subfields a1 b2 a3 become c1 c3 d2: every a first, then b. With "ab" to "c", b has
    // no partner and its value 2 follows a bare separator. With no lists only the indicators
    // remain. A target of 999 sorts behind 701.
    struct Case
    {
        const char* what;
        ::FieldConversion conversion;
        QStringList expected;
    } cases[] = {
        { "690 to 686 whole", { QStringLiteral("690"), QStringLiteral("686") },
            { head0, head1,
                f(QStringLiteral("686"),
                    QStringLiteral("  ") + Sub(u'a', QStringLiteral("1")) + Sub(u'b', QStringLiteral("2"))
                        + Sub(u'a', QStringLiteral("3"))),
                f(QStringLiteral("686"), QStringLiteral("01") + Sub(u'a', QStringLiteral("X"))), name } },
        { "ab to cd",
            { QStringLiteral("690"), QStringLiteral("686"), false, QStringLiteral("ab"), QStringLiteral("cd") },
            { head0, head1,
                f(QStringLiteral("686"),
                    QStringLiteral("  ") + Sub(u'c', QStringLiteral("1")) + Sub(u'c', QStringLiteral("3"))
                        + Sub(u'd', QStringLiteral("2"))),
                f(QStringLiteral("686"), QStringLiteral("01") + Sub(u'c', QStringLiteral("X"))), name } },
        { "shorter destination list",
            { QStringLiteral("690"), QStringLiteral("686"), false, QStringLiteral("ab"), QStringLiteral("c") },
            { head0, head1,
                f(QStringLiteral("686"),
                    QStringLiteral("  ") + Sub(u'c', QStringLiteral("1")) + Sub(u'c', QStringLiteral("3")) + SF
                        + QStringLiteral("2")),
                f(QStringLiteral("686"), QStringLiteral("01") + Sub(u'c', QStringLiteral("X"))), name } },
        { "empty code list", { QStringLiteral("690"), QStringLiteral("686"), false },
            { head0, head1, f(QStringLiteral("686"), QStringLiteral("  ")),
                f(QStringLiteral("686"), QStringLiteral("01")), name } },
        { "to a later tag", { QStringLiteral("690"), QStringLiteral("999") },
            { head0, head1, name,
                f(QStringLiteral("999"),
                    QStringLiteral("  ") + Sub(u'a', QStringLiteral("1")) + Sub(u'b', QStringLiteral("2"))
                        + Sub(u'a', QStringLiteral("3"))),
                f(QStringLiteral("999"), QStringLiteral("01") + Sub(u'a', QStringLiteral("X"))) } },
    };
    for (const Case& c : cases) {
        // Keeps the record as it was, since each case converts the stored copy and the next one
        // needs its 690 fields back.
        MarcRecord before = LoadMarc(recno);
        // A marker that the conversion must replace: finding ADM afterwards proves that the record
        // was saved by this conversion and not earlier.
        execute(QStringLiteral("UPDATE marc SET cata_oper = 'OLD'"));
        EXPECT_EQ(ConvertStoredRecord(recno, c.conversion), 0) << c.what;
        EXPECT_EQ(storedFields(recno), c.expected) << c.what;
        EXPECT_EQ(oper(recno), QStringLiteral("ADM")) << c.what;
        // Puts the 690 fields back. This is an ASSERT because the following cases would otherwise
        // start from a converted record and fail for the wrong reason.
        ASSERT_EQ(SaveMarc(before, 0), 0);
    }

    execute(QStringLiteral("UPDATE marc SET cata_oper = 'OLD'"));
    // The result 1 stands apart from the 0 of a conversion that was made: without a 555 field the
    // record keeps its fields and its operator marker.
    EXPECT_EQ(ConvertStoredRecord(recno, { QStringLiteral("555"), QStringLiteral("556") }), 1) << "no source field";
    EXPECT_EQ(storedFields(recno), original);
    EXPECT_EQ(oper(recno), QStringLiteral("OLD")) << "not saved";
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_P(FieldConversion_, TheFiltersStartOnTheSecondDocumentTypeAndTheFirstLanguage)
{
    frmMarcFieldConversion w;
    // The starting document type is row 1 of the table, the second one, so the comparison below
    // needs at least two rows. text() takes the column first and the row second.
    ASSERT_GE(gDocTypes.recordCount(), 2);
    // One entry more than the table has: the one for all types, which comes last. fill() relies on
    // that position.
    EXPECT_EQ(w.cboDocType->count(), gDocTypes.recordCount() + 1);
    EXPECT_EQ(w.cboDocType->currentText(), gDocTypes.text(1, 1));
    EXPECT_EQ(w.cboDocType->itemText(w.cboDocType->count() - 1), QStringLiteral("全部"));
    EXPECT_EQ(w.cboLangCode->currentText(), gLanguages.text(1, 0));
    EXPECT_TRUE(w.optMarcType[0]->isChecked());
    EXPECT_TRUE(w.chkConAll->isChecked());
    EXPECT_FALSE(w.txtSrcSubField->isEnabled());
    // While everything is converted the code lists have no use, so their boxes stay disabled until
    // this one click clears the check.
    QTest::mouseClick(w.chkConAll, Qt::LeftButton);
    EXPECT_TRUE(w.txtSrcSubField->isEnabled() && w.txtDestSubField->isEnabled());
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("0"));
}

class ConversionWindow : public FieldConversion_
{
protected:
    void fill(
        frmMarcFieldConversion& w, const QString& from, const QString& to, const QString& src, const QString& dest)
    {
        // Focus events reach the boxes only in an active window, and the number boxes do their
        // padding when focus leaves them.
        QApplication::setActiveWindow(&w);
        w.txtBeginMarcNo->setFocus();
        QTest::keyClicks(w.txtBeginMarcNo, from);
        w.txtEndMarcNo->setFocus();
        QTest::keyClicks(w.txtEndMarcNo, to);
        // Moving on to the source tag also takes the focus out of the second number box, so both
        // have been left before OK is clicked.
        w.txtSrcField->setFocus();
        QTest::keyClicks(w.txtSrcField, src);
        QTest::keyClicks(w.txtDestField, dest);
        // Replaces the starting filters, which would otherwise narrow the selection to one
        // document type and one language.
        w.cboDocType->setCurrentIndex(w.cboDocType->count() - 1);
        w.cboLangCode->setCurrentIndex(w.cboLangCode->count() - 1);
    }
};

TEST_P(ConversionWindow, EqualTagsAreRefusedBeforeAnythingIsSelected)
{
    // With matching records in the store, a total of 0 can only mean that the selection was not
    // run.
    storeFixtures();
    frmMarcFieldConversion w;
    w.show();
    fill(w, QStringLiteral("1"), QStringLiteral("9999999999"), QStringLiteral("690"), QStringLiteral("690"));
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(messages->codes(), QStringList { QStringLiteral("EBM011") });
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("0"));
    EXPECT_TRUE(w.cmdOK->isEnabled());
}

TEST_P(ConversionWindow, ARunConvertsTheMatchingRecordsAndCountsThemDown)
{
    const QStringList numbers = storeFixtures(); // 1, 2 CNMARC with a 690 each; 3, 4 USMARC
    const QString sample = storeSample();
    const QStringList us = storedFields(numbers[2]);
    // Makes the second record fail in the middle of the run, to show that the records after it are
    // still converted.
    breakStoredText(numbers[1]);
    frmMarcFieldConversion w;
    w.show();
    fill(w, QStringLiteral("1"), QStringLiteral("9999999999"), QStringLiteral("690"), QStringLiteral("686"));
    EXPECT_EQ(w.txtBeginMarcNo->text(), RecNo(1)) << "padded when the box is left";
    // The answer has to be waiting before the click, because mouseClick returns only after the
    // click has been handled, prompt included.
    messages->answer(PromptAnswer::Ok); // QCM002
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);

    // Records 1 and 2 and the sample are selected. The broken one counts as well, and it is also
    // counted down, so the remainder ends at 0.
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("3"));
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("0"));
    for (const QString& recno : { numbers[0], sample }) {
        const QStringList fields = storedFields(recno);
        EXPECT_TRUE(fields.filter(QRegularExpression(QStringLiteral("^690\\|"))).isEmpty()) << recno.toStdString();
        EXPECT_FALSE(fields.filter(QRegularExpression(QStringLiteral("^686\\|"))).isEmpty()) << recno.toStdString();
    }
    EXPECT_EQ(storedFields(numbers[2]), us) << "a USMARC record is not selected";
    // The inner parentheses keep the macro from splitting the list at its comma.
    ASSERT_EQ(messages->codes(), (QStringList { QStringLiteral("QCM002"), QStringLiteral("EBM010") }));
    // The closing message names the record that could not be converted.
    EXPECT_TRUE(messages->last().text.contains(numbers[1]));
    EXPECT_TRUE(w.cmdOK->isEnabled() && w.cmdCancel->isEnabled());
}

TEST_P(ConversionWindow, AnEmptyNumberBoxMatchesNoRecordAndSaysSo)
{
    const QStringList numbers = storeFixtures();
    const QStringList before = storedFields(numbers[0]);
    frmMarcFieldConversion w;
    w.show();
    fill(w, QString(), QStringLiteral("9999999999"), QStringLiteral("690"), QStringLiteral("686"));
    messages->answer(PromptAnswer::Ok);
    QTest::mouseClick(w.cmdOK, Qt::LeftButton);
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("0"));
    // The record has a 690 and lies below the upper number, so an empty lower box must not be read
    // as "from the beginning".
    EXPECT_EQ(storedFields(numbers[0]), before);
    // Nothing converted, and the operator is told so rather than left with a click that did nothing.
    EXPECT_EQ(messages->texts().value(1), QStringLiteral("所选择记录数为零。"));
    // The question answered above, then the notice, and nothing more.
    EXPECT_EQ(messages->count(), 2);
    EXPECT_TRUE(w.cmdOK->isEnabled());
}

// A TEST_P suite runs only with parameters bound to its own name, so the derived fixture needs its
// own line as well.
OSTREL_STORE_PARAMS(FieldConversion_);
OSTREL_STORE_PARAMS(ConversionWindow);

} // namespace
