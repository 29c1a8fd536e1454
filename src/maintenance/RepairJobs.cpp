#include "maintenance/RepairJobs.h"

#include "core/ErrorReporter.h"
#include "core/LibDb.h"
#include "core/SysParams.h"
#include "marc/FieldEditing.h"
#include "marc/MarcErrors.h"
#include "marc/RecordLoading.h"
#include "marc/RecordSaving.h"
#include "platform/files/OwnerOnlyFiles.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

constexpr char16_t kSubfieldMark = 0x1F;
const QString kJobName = QStringLiteral("系统维护小工具");

// Refuses the record with a reason the walk writes to the log.
short refuseRecord(const QString& reason)
{
    RaiseMarcError(QStringLiteral("RebuildCallNoFields"), reason);
    return -1;
}

class LineFile
{
public:
    explicit LineFile(const QString& path)
        : m_file(path)
    {
    }
    bool open() { return OpenOwnerOnly(m_file, QIODevice::WriteOnly | QIODevice::Truncate); }
    bool writeLine(const QString& line)
    {
        const QByteArray bytes = gbk::encodeWithNumbers(line) + "\r\n";
        return m_file.write(bytes) == bytes.size();
    }
    QString path() const { return m_file.fileName(); }

private:
    QFile m_file;
};

} // namespace

const QStringList& RepairJobCaptions()
{
    static const QStringList captions { QStringLiteral("读者证件号转大写"), QStringLiteral("根据索书号更新MARC的905和090"),
        QStringLiteral("根据借阅库状态更新流通复本状态"), QStringLiteral("根据超期欠款库内容更新读者欠款标志值"),
        QStringLiteral("财产号转大写") };
    return captions;
}

short UpperCaseReaderIds(const JobRows& rows)
{
    ResultShape readers;
    if (SelectOrReport(QStringLiteral("SELECT cert_id FROM reader"), readers) < 0)
        return -1;
    rows.start(readers.recordCount());
    for (int i = 0; i < readers.recordCount(); ++i) {
        const QString oldId = readers.text(0, i);
        const bool goOn = rows.run(oldId, [&]() -> short {
            const QString newId = oldId.toUpper();
            if (newId == oldId)
                return 1;
            if (LIB_DB_BeginTrans() != 0)
                return -1;
            if (LIB_DB_CallProc(QStringLiteral(" LT_UPD_reader_key_only ") + QuoteSqlText(oldId) + u','
                    + QuoteSqlText(newId))
                != 0) {
                LIB_DB_Rollback();
                ShowDbError();
                return -1;
            }
            return LIB_DB_CommitTrans() == 0 ? 0 : -1;
        });
        if (!goOn)
            break;
    }
    return 0;
}

MarcField CallNoField(bool cnmarc, const QString& spec, const QString& classPrefix, const QString& callNo)
{
    MarcField field;
    field.tag = spec.left(3);
    field.ind = QStringLiteral("  ");
    const QChar code = spec.back();
    if (cnmarc)
        field.data = kSubfieldMark + QStringLiteral("a") + classPrefix + kSubfieldMark + code + callNo;
    else
        field.data = kSubfieldMark + QString(code) + callNo;
    return field;
}

short RebuildCallNoFields(const JobRows& rows)
{
    ResultShape records;
    if (SelectOrReport(QStringLiteral("SELECT marc_rec_no FROM marc ORDER BY marc_rec_no"), records) < 0)
        return -1;
    rows.start(records.recordCount());
    bool selectionFailed = false;
    for (int i = 0; i < records.recordCount() && !selectionFailed; ++i) {
        const QString recno = records.text(0, i);
        const bool goOn = rows.run(recno, [&]() -> short {
            MarcRecord record = LoadMarc(recno);
            ResultShape callNos;
            if (SelectOrReport(QStringLiteral("SELECT call_no FROM call_no_lst WHERE marc_rec_no=") + QuoteSqlText(recno),
                    callNos)
                < 0) {
                selectionFailed = true;
                return -1;
            }
            if (callNos.recordCount() == 0)
                return 1;
            // Saving a record the engine could not read would replace it by the call-number fields alone.
            if (record.count == 0)
                return refuseRecord(QStringLiteral("记录无法读取，未保存"));
            const QString type = record.marc_type.text();
            if (type != QStringLiteral("C") && type != QStringLiteral("U"))
                return refuseRecord(QStringLiteral("MARC类型“%1”不是CNMARC或USMARC，未保存").arg(type));
            const bool cnmarc = type == QStringLiteral("C");
            const int parameter = cnmarc ? 18 : 19;
            const QString spec = GetSysPara(parameter).toString().trimmed();
            if (spec.size() < 4)
                return refuseRecord(QStringLiteral("系统参数%1没有给出索书号字段，未保存").arg(parameter));
            const QString prefix = cnmarc ? GetSysPara(14).toString() : QString();
            if (DeleteMarcField(record, spec.left(3)) != 0)
                return -1;
            for (int c = 0; c < callNos.recordCount(); ++c)
                if (AddMarcField(record, CallNoField(cnmarc, spec, prefix, callNos.text(0, c))) != 0)
                    return -1;
            return SaveMarc(record, 0);
        });
        if (!goOn)
            break;
    }
    return 0;
}

short SyncItemLendFlags(const JobRows& rows)
{
    ResultShape loans;
    if (SelectOrReport(QStringLiteral("SELECT prop_no FROM lend_lst"), loans) < 0)
        return -1;
    rows.start(loans.recordCount());
    for (int i = 0; i < loans.recordCount(); ++i) {
        const QString propNo = loans.text(0, i);
        if (!rows.run(propNo, [&] {
                return LIB_DB_ExecuteAlone(
                    QStringLiteral("UPDATE item SET book_lend_flag='1' WHERE prop_no=") + QuoteSqlText(propNo));
            }))
            break;
    }
    return 0;
}

short SyncReaderDebtFlags(const JobRows& rows)
{
    ResultShape debts;
    if (SelectOrReport(QStringLiteral("select cert_id, sum(fine_amt) from exceed_fine_lst where debt_deal_flag='0' "
                                   "group by cert_id"),
            debts))
        return -1;
    rows.start(debts.recordCount());
    for (int i = 0; i < debts.recordCount(); ++i) {
        const QString certId = debts.text(0, i);
        const QVariant sum = debts.value(1, i);
        if (!rows.run(certId, [&]() -> short {
                bool isNumber = false;
                const double amount = sum.toString().toDouble(&isNumber);
                if (!isNumber || !std::isfinite(amount)) {
                    RaiseMarcError(QStringLiteral("SyncReaderDebtFlags"),
                        QStringLiteral("欠款合计“%1”不是数字").arg(sum.toString()));
                    return -1;
                }
                return LIB_DB_ExecuteAlone(QStringLiteral("UPDATE reader SET debt_flag=") + QString::number(amount, 'f', 2)
                    + QStringLiteral(" WHERE cert_id=") + QuoteSqlText(certId));
            }))
            break;
    }
    return 0;
}

namespace {

const QString kCopyColumns = QStringLiteral(
    "asord_no,chk_batch_no,price,location,dis_location,fund_src_code,bala_flag,call_no,year,in_date,"
    "book_stat_code,rec_flag_upt_date,attachment,bala_ysno,remark,carrier_code,get_mode_code,vol_peri,"
    "marc_rec_no,resp_wkr");

// The four statements of one copy, in order, stopping at the first that fails.
bool moveCopy(const QString& oldNo, const QString& newNo, const QString& barCode)
{
    const QStringList statements {
        QStringLiteral("INSERT INTO indi_acct (prop_no,bar_code,") + kCopyColumns + QStringLiteral(") SELECT ")
            + QuoteSqlText(newNo) + QStringLiteral(",'abcdefgh',") + kCopyColumns
            + QStringLiteral(" FROM indi_acct WHERE prop_no=") + QuoteSqlText(oldNo),
        QStringLiteral(" UPDATE item SET prop_no=") + QuoteSqlText(newNo) + QStringLiteral("  WHERE prop_no=")
            + QuoteSqlText(oldNo),
        QStringLiteral(" DELETE FROM indi_acct WHERE prop_no=") + QuoteSqlText(oldNo),
        QStringLiteral(" UPDATE indi_acct SET bar_code=") + QuoteSqlText(barCode) + QStringLiteral("  WHERE prop_no=")
            + QuoteSqlText(newNo),
    };
    for (const QString& statement : statements) {
        gSql = statement;
        if (LIB_DB_Execute(gSql) != 0)
            return false;
    }
    return true;
}

} // namespace

PropNoConversion UpperCasePropNos(const JobRows& rows, const QString& folder)
{
    PropNoConversion outcome;
    LineFile success(QDir(folder).filePath(QStringLiteral("success.txt")));
    LineFile failure(QDir(folder).filePath(QStringLiteral("fail.txt")));
    if (!success.open() || !failure.open()) {
        // Without its two logs the job would convert copies nobody could trace afterwards.
        RaiseMarcError(kJobName, QStringLiteral("无法写入文件%1").arg(QDir::toNativeSeparators(folder)));
        ShowDbError();
        outcome.status = -1;
        return outcome;
    }
    ResultShape copies;
    if (SelectOrReport(QStringLiteral("SELECT prop_no,bar_code FROM indi_acct WHERE prop_no<>UPPER(prop_no)"), copies) < 0) {
        outcome.status = -1;
        return outcome;
    }
    rows.start(copies.recordCount());
    for (int i = 0; i < copies.recordCount(); ++i) {
        const QString oldNo = copies.text(0, i);
        const bool goOn = rows.run(oldNo, [&]() -> short {
            const QString newNo = oldNo.toUpper();
            if (LIB_DB_BeginTrans() == 0 && moveCopy(oldNo, newNo, copies.text(1, i)) && LIB_DB_CommitTrans() == 0) {
                ++outcome.succeeded;
                success.writeLine(newNo);
                return 0;
            }
            const QString why = gErrSource + gErrDesc;
            LIB_DB_Rollback();
            ++outcome.failed;
            failure.writeLine(oldNo + QStringLiteral(": ") + why);
            return -1;
        });
        if (!goOn)
            break;
    }
    return outcome;
}

QString PropNoSummary(const PropNoConversion& outcome)
{
    return QStringLiteral("转换成功") + QString::number(outcome.succeeded) + QStringLiteral("条,")
        + QStringLiteral("转换失败") + QString::number(outcome.failed) + QStringLiteral("条。");
}
