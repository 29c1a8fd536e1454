#pragma once

namespace server {

// LT_UPD_reader_key_only (old certificate id, new certificate id): changes a reader's key, and with
// it every row that holds it (the fines in exceed_fine_lst, the loans in lend_lst, the items lent to or
// reserved by the reader: item.cert_id and item.preg_cert_id), inside the caller's transaction. It
// raises an error when no reader has the old id, so a change never passes for done when nothing was
// written; a new id that another reader holds fails on the reader key.
void RegisterReaderProcedures();

} // namespace server
