#pragma once

// The texts the system gives the program (the C library's reason for a failed file operation, libpq's
// words for a failed connect) follow the locale's language. The program shows them in its Chinese
// messages and writes them into its logs, which are GBK: a German or Turkish reason ("Datei zu groß",
// "Dosya çok büyük") would stand there in characters GBK lacks, and the log would no longer say what the
// operator was told. So the system's texts are kept in the locale's language only where that is Chinese,
// and are otherwise the C locale's (English). Called once at the start, after the application object
// (which takes the locale from the environment).
void KeepSystemTextsStorable();
