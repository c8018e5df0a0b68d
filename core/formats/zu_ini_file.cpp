#include "core/formats/zu_ini_file.h"

#include "core/formats/cryp_file.h"
#include "core/util/errors.h"

#include <QCoreApplication>
#include <QFile>

TZuIniFile::TZuIniFile(const QString &fileName) : TZuMemIniFile(fileName) {}

QByteArray LoadCrypFileText(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QCoreApplication::translate("Ini", "Cannot open file \"%1\". %2")
                              .arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 4)
        throw EReadError(QCoreApplication::translate("Ini", "Stream read error"));
    if (!HasCrypMagic(bytes))
        return bytes;
    std::optional<QByteArray> plain = DecodeCrypBytes(bytes);
    if (!plain)
        throw EFormatError(QCoreApplication::translate("Ini", "The encrypted file \"%1\" is damaged or cannot be read.")
                               .arg(fileName));
    return *plain;
}

void EncryptIniFile(const QString &fileName) {
    TZuIniFile ini(fileName);
    ini.SetEncrypted(true);
    ini.Save();
}
