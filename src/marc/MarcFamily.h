#pragma once

#include <QString>

#include <array>

// The storage of one record family: a header row, chunked data rows, index rows and a number
// register, with the stored procedures that write them.
struct MarcFamily
{
    short kind = 0; // 0 bibliographic, 1 copy-cataloguing, 2 authority
    QString headerTable; // marc
    QString recNoColumn; // marc_rec_no, the record number in every table of the family
    QString dataTable; // marc_data
    std::array<QString, 3> chunkColumns; // marc01, marc02, marc03
    QString indexTable; // marc_idx
    QString numberTable; // marc_number
    QString headerInsert; // Insert_Marc
    QString headerUpdate; // Update01_Marc
    QString deleteBeforeUpdate; // BM_DeleteMarc
    QString dataRowInsert; // insert_marc_data
    QString numberRegister; // SP_reg_marc_number
    QString indexRowInsert; // INSERT_MARC_IDX
};

// The family of a record kind (0, 1 or 2); any other kind gives the bibliographic family.
const MarcFamily& GetMarcFamily(short kind);
