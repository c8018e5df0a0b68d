/*
 * Keeps an INI-style order description in a ZIP archive's comment, scrambled with the PC1 routines
 * under a key from the secrets store. The constructor runs ReadHeader at once and throws
 * EFormatError if it fails, so every constructed object holds parsed text in ini_. ReadValue,
 * GetText and SetText work only on that in-memory copy, and the archive changes only when Save or
 * WriteHeader runs. version_ picks the stored form when writing: 1 means code-page bytes, any
 * other value the wide form. IsValidZuo and GetZuoVersion wrap the constructor and turn its
 * exception into false or 0.
 */
#include "orders/archive/zuo_class.h"

#include "core/formats/archive_inspection.h"
#include "core/formats/pc1.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/secrets.h"
#include "platform/zip/zip_archive.h"

namespace {

// The same key decrypts in ReadHeader and encrypts in WriteHeader, so both forms round-trip.
QByteArray OrderKey() { return SecretBytes(TSecret::Pc1ArchiveKey); }

bool BeginsWithOrder(const QString &text) { return text.startsWith(QLatin1String("[order]"), Qt::CaseInsensitive); }

} // namespace

TZuOClassBase::TZuOClassBase(const QString &FileName)
    : fileName_(FileName), ini_(TZuMemIniFile::FromText({})) {
    if (!ReadHeader())
        throw EFormatError(QStringLiteral("Cannot read ZUO because of missing header"));
}

TZuOClassBase::~TZuOClassBase() = default;

void TZuOClassBase::ReadValue(const QString &Section, const QString &Key, QString &Value) const {
    Value = ini_->ReadString(Section, Key);
}

void TZuOClassBase::GetText(QString &Text) const {
    try {
        Text = ini_->GetText();
    } catch (const std::exception &) {
        Text.clear();
    }
}

void TZuOClassBase::SetText(const QString &Text) {
    try {
        ini_->SetText(Text);
    } catch (const std::exception &) {
    }
}

bool TZuOClassBase::Save() { return WriteHeader(); }

bool TZuOClassBase::ReadHeader() {
    // Zero means the ANSI form was not recognised; the check after SetText relies on it to choose
    // where the version comes from.
    version_ = 0;
    try {
        QByteArray letters;
        {
            // The inner scope closes the archive before any decoding starts.
            ZipArchive zip(fileName_, ZipArchive::OpenMode::Read);
            letters = zip.Comment();
        }
        // A comment may be wrapped into lines, so CR LF pairs are stripped before decryption; the
        // wide-form test inserts them every 78 bytes.
        letters.replace("\r\n", "");
        if (letters.isEmpty())
            return false;
        // The old form: ANSI text in the edition's code page.
        int ansiCodePage = AnsiCodePage();
        QString text;
        const QByteArray ansi = Pc1DecryptText(letters, OrderKey());
        // The old form is the only one whose first seven decrypted bytes read "[order]", compared
        // without case.
        if (ansi.left(7).compare("[order]", Qt::CaseInsensitive) == 0) {
            version_ = 1;
            // A licence id of QJ switches decoding from the user's ANSI code page to 1255.
            if (ansi.contains("licenseid=QJ"))
                ansiCodePage = 1255;
            text = CodePageToWide(ansi, ansiCodePage);
        } else {
            // Otherwise the comment is taken as the newer form, and it must still begin with
            // [order] once deciphered.
            text = DecipherArchiveComment(letters);
            if (!BeginsWithOrder(text))
                return false;
        }
        ini_->SetText(text);
        if (version_ == 0)
            version_ = ini_->ReadInteger(QStringLiteral("order"), QStringLiteral("version"), 1);
        // A codepage key changes only the page used for writing back, because the text has already
        // been decoded with ansiCodePage.
        codePage_ = ini_->ReadInteger(QStringLiteral("order"), QStringLiteral("codepage"), ansiCodePage);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TZuOClassBase::WriteHeader() {
    try {
        const QString text = ini_->GetText();
        // Version 1 is converted back to bytes in codePage_ before encrypting, so the old form
        // stays code-page text; other versions use the wide path.
        const QByteArray letters = version_ == 1 ? Pc1EncryptText(WideToCodePage(text, codePage_), OrderKey())
                                                 : Pc1EncryptWide(text, OrderKey());
        if (letters.isEmpty())
            return false;
        {
            // Modify mode keeps the existing entries, and only the comment is replaced.
            ZipArchive zip(fileName_, ZipArchive::OpenMode::Modify);
            // Committing an archive without entries would remove the file.
            if (zip.EntryCount() == 0)
                return false;
            zip.SetComment(letters);
            zip.Commit();
        }
        // The archive is reopened after the commit, so true means the stored comment equals what
        // was encrypted.
        ZipArchive check(fileName_, ZipArchive::OpenMode::Read);
        return check.Comment() == letters;
    } catch (const std::exception &) {
        return false;
    }
}

bool IsValidZuo(const QString &FileName) {
    try {
        TZuOClassBase zuo(FileName);
        QString text;
        zuo.GetText(text);
        return !text.isEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

int GetZuoVersion(const QString &FileName) {
    try {
        return TZuOClassBase(FileName).Version();
    } catch (const std::exception &) {
        return 0;
    }
}
