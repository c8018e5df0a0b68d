#include "core/util/secrets.h"

#include <gtest/gtest.h>

#include <QtGlobal>

TEST(Secrets, DefaultsAndEnvironmentOverride) {
    struct Case {
        TSecret id;
        const char *defaultValue;
    } cases[] = {
        {TSecret::CrypPassword, "tw61bxn4qcv27h"},
        {TSecret::Pc1ArchiveKey, "pq47tmrzv2b"},
        {TSecret::Pc1SettingsKey, "h2mqr61ob"},
        {TSecret::Pc1FrameKey, "ke4zq7p"},
        {TSecret::ArchivePassword, "mv406\xE4" "1,.hux5ta8612j\xF6\xFC"},
        {TSecret::ContainerPassword, "wekf581tbyrgum"},
        {TSecret::SupportPhrase, "QWOLTANIRUMPEXD"},
        {TSecret::SupportPhrase2, "ZORBIMFLATKEN"},
    };
    for (const Case &c : cases) {
        const QByteArray var = QByteArray("VOLUMBRA_SECRET_") + SecretName(c.id);
        qunsetenv(var.constData());
        EXPECT_EQ(SecretBytes(c.id), QByteArray(c.defaultValue)) << SecretName(c.id);

        qputenv(var.constData(), QByteArray("\xE9t\xE9-key", 6)); // Windows-1252 bytes as they are
        EXPECT_EQ(SecretBytes(c.id), QByteArray("\xE9t\xE9-key", 6));

        qputenv(var.constData(), QByteArray());
        EXPECT_EQ(SecretBytes(c.id), QByteArray(c.defaultValue)) << "an empty override is ignored";
        qunsetenv(var.constData());
    }
}
