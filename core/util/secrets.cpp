#include "core/util/secrets.h"

#include <QtGlobal>

#include <iterator>

namespace {

struct SecretEntry {
    TSecret id;
    const char *name;
    const char *defaultValue;
};

// The defaults files in the field were written with; changing one here makes
// those files unreadable.
constexpr SecretEntry kSecrets[] = {
    {TSecret::CrypPassword, "CRYP_PASSWORD", "tw61bxn4qcv27h"},
    {TSecret::Pc1ArchiveKey, "PC1_ARCHIVE_KEY", "pq47tmrzv2b"},
    {TSecret::Pc1SettingsKey, "PC1_SETTINGS_KEY", "h2mqr61ob"},
    {TSecret::Pc1FrameKey, "PC1_FRAME_KEY", "ke4zq7p"},
    {TSecret::ArchivePassword, "ARCHIVE_PASSWORD", "mv406\xe4" "1,.hux5ta8612j\xf6\xfc"},
    {TSecret::ContainerPassword, "CONTAINER_PASSWORD", "wekf581tbyrgum"},
    {TSecret::SupportPhrase, "SUPPORT_PHRASE", "QWOLTANIRUMPEXD"},
    {TSecret::SupportPhrase2, "SUPPORT_PHRASE2", "ZORBIMFLATKEN"},
};

const SecretEntry &Entry(TSecret secret) {
    for (const SecretEntry &e : kSecrets)
        if (e.id == secret)
            return e;
    Q_UNREACHABLE();
}

} // namespace

const char *SecretName(TSecret secret) { return Entry(secret).name; }

QByteArray SecretBytes(TSecret secret) {
    const SecretEntry &e = Entry(secret);
    const QByteArray override = qgetenv(QByteArray("VOLUMBRA_SECRET_") + e.name);
    return override.isEmpty() ? QByteArray(e.defaultValue) : override;
}
