#pragma once

namespace server {

// LT_UPD_reader_key_only (old certificate id, new certificate id): changes a reader's key, and with
// it the key of the reader's fines in exceed_fine_lst, inside the caller's transaction. It raises an
// error when no reader has the old id, so a change never passes for done when nothing was written;
// a new id that another reader holds fails on the reader key.
void RegisterReaderProcedures();

} // namespace server
