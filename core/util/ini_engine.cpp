#include "core/util/ini_engine.h"

#include "core/formats/cryp_file.h"
#include "core/util/codepage.h"
#include "core/util/errors.h"
#include "core/util/file_utils.h"
#include "core/util/numbers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

Q_LOGGING_CATEGORY(lcIni, "volumbra.ini")

namespace {

QString Fold(const QString &s) { return s.toCaseFolded(); }

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Tr(const char *text) { return QCoreApplication::translate("Ini", text); }

} // namespace

QString IniBytesToText(const QByteArray &bytes, TIniEncoding *encoding, int *codePage) {
    TIniEncoding found = TIniEncoding::Utf8;
    int page = 0;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        found = TIniEncoding::Utf16LE;
        page = 1200;
        text = QString(reinterpret_cast<const QChar *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        found = TIniEncoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (IsValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        found = TIniEncoding::Ansi;
        page = AnsiCodePage();
        text = CodePageToWide(bytes, page);
    }
    if (encoding)
        *encoding = found;
    if (codePage && page != 0)
        *codePage = page;
    return text;
}

TZuMemIniFile::TZuMemIniFile(const QString &fileName) : fileName_(fileName) {
    LoadFromFile();
}

TZuMemIniFile::~TZuMemIniFile() {
    if (autoSave_ && modified_ && !fileName_.isEmpty()) {
        try {
            UpdateFile();
        } catch (const EZuError &e) {
            qCWarning(lcIni) << e.Message();
        }
    }
}

std::unique_ptr<TZuMemIniFile> TZuMemIniFile::FromText(const QString &text) {
    auto ini = std::make_unique<TZuMemIniFile>();
    ini->SetText(text);
    ini->modified_ = false;
    return ini;
}

void TZuMemIniFile::Rename(const QString &fileName, bool reload) {
    fileName_ = fileName;
    if (reload)
        LoadFromFile();
}

void TZuMemIniFile::LoadFromFile() {
    Clear();
    encoding_ = TIniEncoding::Utf8;
    codePage_ = 65001;
    encrypted_ = false;
    modified_ = false;
    if (fileName_.isEmpty())
        return;
    QFile f(fileName_);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(Tr("Cannot open file \"%1\". %2").arg(fileName_, f.errorString()));
    QByteArray bytes = f.readAll();

    if (HasCrypMagic(bytes)) {
        std::optional<QByteArray> plain = DecodeCrypBytes(bytes);
        if (!plain)
            throw EFormatError(Tr("The encrypted file \"%1\" is damaged or cannot be read.").arg(fileName_));
        bytes = *plain;
        encrypted_ = true;
    }

    SetText(IniBytesToText(bytes, &encoding_, &codePage_));
    modified_ = false;
}

void TZuMemIniFile::SetEncoding(TIniEncoding encoding, int codePage) {
    encoding_ = encoding;
    switch (encoding) {
    case TIniEncoding::Utf8:
    case TIniEncoding::Utf8Bom: codePage_ = 65001; break;
    case TIniEncoding::Utf16LE: codePage_ = 1200; break;
    case TIniEncoding::Ansi: codePage_ = codePage > 0 ? codePage : AnsiCodePage(); break;
    }
}

TZuMemIniFile::Section *TZuMemIniFile::FindSection(const QString &section) {
    auto it = index_.constFind(Fold(section));
    return it == index_.constEnd() ? nullptr : &sections_[*it];
}

const TZuMemIniFile::Section *TZuMemIniFile::FindSection(const QString &section) const {
    auto it = index_.constFind(Fold(section));
    return it == index_.constEnd() ? nullptr : &sections_[*it];
}

TZuMemIniFile::Section &TZuMemIniFile::AddSection(const QString &section) {
    if (Section *s = FindSection(section))
        return *s;
    sections_.push_back(Section{section, {}});
    index_.insert(Fold(section), sections_.size() - 1);
    return sections_.back();
}

const TZuMemIniFile::Line *TZuMemIniFile::FindLine(const Section &s, const QString &ident) {
    for (const Line &l : s.lines)
        if (l.hasEquals && SameName(l.key, ident))
            return &l;
    return nullptr;
}

TZuMemIniFile::Line *TZuMemIniFile::FindLine(Section &s, const QString &ident) {
    return const_cast<Line *>(FindLine(static_cast<const Section &>(s), ident));
}

void TZuMemIniFile::ReindexSections() {
    index_.clear();
    for (size_t i = 0; i < sections_.size(); ++i)
        index_.insert(Fold(sections_[i].name), i);
}

QString TZuMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const {
    const Section *s = FindSection(section);
    if (!s)
        return def;
    const Line *l = FindLine(*s, ident);
    return l ? l->value : def;
}

void TZuMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    Section &s = AddSection(section);
    if (Line *l = FindLine(s, ident)) {
        if (l->value != value) {
            l->value = value;
            modified_ = true;
        }
        return;
    }
    s.lines.push_back(Line{ident, value, true});
    modified_ = true;
}

int TZuMemIniFile::ReadInteger(const QString &section, const QString &ident, int def) const {
    int v = 0;
    return ParseIntText(ReadString(section, ident).trimmed(), v) ? v : def;
}

void TZuMemIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool TZuMemIniFile::ReadBool(const QString &section, const QString &ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TZuMemIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TZuMemIniFile::ReadFloat(const QString &section, const QString &ident, double def) const {
    double v = 0;
    return ParseFloatDot(ReadString(section, ident).trimmed(), v) ? v : def;
}

void TZuMemIniFile::WriteFloat(const QString &section, const QString &ident, double value) {
    WriteString(section, ident, FloatToStrDot(value));
}

bool TZuMemIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }

bool TZuMemIniFile::ValueExists(const QString &section, const QString &ident) const {
    const Section *s = FindSection(section);
    return s && FindLine(*s, ident);
}

QStringList TZuMemIniFile::ReadSections() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(sections_.size()));
    for (const Section &s : sections_)
        out << s.name;
    return out;
}

QStringList TZuMemIniFile::ReadSection(const QString &section) const {
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Line &l : s->lines)
            if (l.hasEquals)
                out << l.key;
    return out;
}

QStringList TZuMemIniFile::ReadSectionValues(const QString &section) const {
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Line &l : s->lines)
            out << (l.hasEquals ? l.key + u'=' + l.value : l.value);
    return out;
}

void TZuMemIniFile::EraseSection(const QString &section) {
    auto it = index_.constFind(Fold(section));
    if (it == index_.constEnd())
        return;
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(*it));
    ReindexSections();
    modified_ = true;
}

void TZuMemIniFile::DeleteKey(const QString &section, const QString &ident) {
    Section *s = FindSection(section);
    if (!s)
        return;
    auto it = std::find_if(s->lines.begin(), s->lines.end(),
                           [&](const Line &l) { return l.hasEquals && SameName(l.key, ident); });
    if (it != s->lines.end()) {
        s->lines.erase(it);
        modified_ = true;
    }
}

void TZuMemIniFile::RenameKey(const QString &section, const QString &from, const QString &to) {
    Section *s = FindSection(section);
    if (!s)
        return;
    if (Line *l = FindLine(*s, from)) {
        if (SameName(from, to)) {
            l->key = to;
        } else {
            DeleteKey(section, to);
            FindLine(*s, from)->key = to;
        }
        modified_ = true;
    }
}

void TZuMemIniFile::Clear() {
    if (!sections_.empty())
        modified_ = true;
    sections_.clear();
    index_.clear();
}

QStringList TZuMemIniFile::GetStrings() const {
    QStringList out;
    for (const Section &s : sections_) {
        out << u'[' + s.name + u']';
        for (const Line &l : s.lines)
            out << (l.hasEquals ? l.key + u'=' + l.value : l.value);
        out << QString();
    }
    return out;
}

QString TZuMemIniFile::GetText() const {
    QString text;
    for (const QString &line : GetStrings()) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TZuMemIniFile::SetText(const QString &text) {
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    SetStrings(normalised.split(u'\n'));
}

void TZuMemIniFile::SetStrings(const QStringList &lines) {
    Clear();
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString s = raw.trimmed();
        if (s.isEmpty() || s.startsWith(u';'))
            continue;
        if (s.startsWith(u'[') && s.endsWith(u']') && s.size() >= 2) {
            current = &AddSection(s.mid(1, s.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = s.indexOf(u'=');
        if (eq >= 0)
            current->lines.push_back(Line{s.left(eq).trimmed(), s.mid(eq + 1).trimmed(), true});
        else
            current->lines.push_back(Line{QString(), s, false});
    }
    modified_ = true;
}

QByteArray TZuMemIniFile::EncodeText() const {
    const QString text = GetText();
    switch (encoding_) {
    case TIniEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2) +
               QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    case TIniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
    case TIniEncoding::Ansi: {
        QByteArray bytes = WideToCodePage(text, codePage_);
        // Text the code page cannot hold is kept by writing UTF-8 instead.
        if (CodePageToWide(bytes, codePage_) == text)
            return bytes;
        return text.toUtf8();
    }
    case TIniEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

void TZuMemIniFile::UpdateFile() {
    if (fileName_.isEmpty())
        return;
    QByteArray bytes = EncodeText();
    if (encrypted_)
        bytes = EncodeCrypBytes(bytes);
    if (!WriteFileAtomically(fileName_, bytes))
        throw EFCreateError(Tr("Unable to write to %1").arg(fileName_));
    modified_ = false;
}

void TZuMemIniFile::Flush() {
    if (modified_)
        UpdateFile();
}
