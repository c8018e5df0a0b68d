#pragma once
// Built-in passwords and keys that stored files or the lab's servers depend
// on. Each one is a named secret whose default is the value the program has
// always used, so existing files stay readable; a lab's edition replaces one
// by setting the environment variable VOLUMBRA_SECRET_<NAME> (for example
// VOLUMBRA_SECRET_CRYP_PASSWORD) before the program starts. The variable's
// raw bytes are the value (passwords are Windows-1252 bytes); an unset or
// empty variable leaves the default in force.
//
// Secrets are bytes, never QString, and never reach the debug log, a message,
// a dialog or a crash report (which must leave out VOLUMBRA_SECRET_* too).

#include <QByteArray>

enum class TSecret {
    CrypPassword,   // the envelope of "CRYP" files
    Pc1ArchiveKey,  // order headers and payloads, project-archive comments
    Pc1SettingsKey, // the stored proxy password, the older price-list file
    Pc1FrameKey,    // picture-frame data
    ArchivePassword,   // project archives (22 Windows-1252 bytes, never UTF-8)
    ContainerPassword, // FILE chunks of containers and libraries, DATA chunks of library entries
    SupportPhrase,     // the access phrases the lab's support staff tell a customer
    SupportPhrase2,
};

// The secret's current value (override or default).
QByteArray SecretBytes(TSecret secret);

// The secret's name as used in its environment variable ("CRYP_PASSWORD").
const char *SecretName(TSecret secret);
