#pragma once
// INI files that are written back in the form they were read in: a "CRYP"
// file (core/formats/cryp_file.h) stays enciphered, a plain one stays plain
// unless Encrypted is set. Reading, the "." decimals of ReadFloat and the
// atomic UpdateFile are the INI engine's (core/util/ini_engine.h).

#include "core/util/ini_engine.h"

#include <QByteArray>
#include <QString>

class TZuIniFile : public TZuMemIniFile {
public:
    // Reads FileName when it exists (plain or "CRYP"). A damaged "CRYP" file,
    // or one enciphered with another password, raises EFormatError instead of
    // reading as empty, so that a later Save cannot write over the good data.
    explicit TZuIniFile(const QString &fileName);

    // Writes the file: "CRYP" and the envelope of the text when Encrypted(),
    // else the plain text.
    void Save() { UpdateFile(); }
};

// The plain bytes of a plain or "CRYP" file. Raises EFOpenError when the file
// cannot be opened, EReadError when it is shorter than 4 bytes, EFormatError
// when a "CRYP" file is damaged or enciphered with another password.
QByteArray LoadCrypFileText(const QString &fileName);

// Rewrites an INI file (plain or already enciphered) in the "CRYP" form.
void EncryptIniFile(const QString &fileName);
