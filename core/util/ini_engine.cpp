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

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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

TZuMemIniFile::Line TZuMemIniFile::Line::Pair(const QString &key, const QString &value) {
    Line l;
    l.text = key + u'=' + value;
    l.keyEnd = qint32(key.size());
    l.valueStart = l.keyEnd + 1;
    return l;
}

QString TZuMemIniFile::Line::Text() const {
    if (!HasEquals())
        return Value().toString();
    QString out;
    out.reserve(keyEnd + 1 + Value().size());
    out += Key();
    out += u'=';
    out += Value();
    return out;
}

TZuMemIniFile::Line TZuMemIniFile::Line::Parsed(QStringView trimmed, bool raw) {
    Line l;
    l.text = raw ? QString::fromRawData(trimmed.constData(), trimmed.size()) : trimmed.toString();
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq >= 0) {
        // The line is trimmed: only blanks before '=' and after it remain.
        l.keyEnd = qint32(trimmed.left(eq).trimmed().size());
        qsizetype v = eq + 1;
        while (v < trimmed.size() && trimmed[v].isSpace())
            ++v;
        l.valueStart = qint32(v);
    }
    return l;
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

std::unique_ptr<TZuMemIniFile> TZuMemIniFile::FromBytes(const QByteArray &bytes) {
    if (bytes.size() > kMaxIniFileSize)
        throw EFormatError(Tr("The settings text is larger than %1 MB and is not read.").arg(kMaxIniFileSize >> 20));
    QByteArray plain = bytes;
    if (HasCrypMagic(bytes)) {
        std::optional<QByteArray> deciphered = DecodeCrypBytes(bytes);
        if (!deciphered)
            throw EFormatError(Tr("The encrypted settings text is damaged or cannot be read."));
        plain = std::move(*deciphered);
    }
    return FromText(IniBytesToText(plain));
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
    const qint64 size = f.size();
    if (size > kMaxIniFileSize)
        throw EFormatError(Tr("The file \"%1\" is larger than %2 MB and is not read.")
                               .arg(fileName_)
                               .arg(kMaxIniFileSize >> 20));

    // Big files are decoded piece by piece so that their bytes and their
    // text are never held whole at once; "CRYP" files are deciphered whole.
    const QByteArray head = f.peek(4);
    QString text;
    if (HasCrypMagic(head)) {
        std::optional<QByteArray> plain = DecodeCrypBytes(f.read(size));
        if (!plain)
            throw EFormatError(Tr("The encrypted file \"%1\" is damaged or cannot be read.").arg(fileName_));
        encrypted_ = true;
        text = DecodeText(*plain);
    } else if (head.startsWith("\xFF\xFE")) {
        encoding_ = TIniEncoding::Utf16LE;
        codePage_ = 1200;
        text = QString((size - 2) / 2, Qt::Uninitialized);
        f.seek(2);
        const qint64 got = f.read(reinterpret_cast<char *>(text.data()), text.size() * 2);
        text.truncate(qMax<qint64>(got, 0) / 2);
    } else if (head.startsWith("\xEF\xBB\xBF")) {
        encoding_ = TIniEncoding::Utf8Bom;
        ReadUtf8Pieces(f, 3, false, text);
    } else if (!ReadUtf8Pieces(f, 0, true, text)) {
        text = QString();
        f.seek(0);
        text = DecodeText(f.read(size));
    }
    f.close();
    Clear();
    text_ = std::move(text);
    ParseLines(text_, true);
    modified_ = false;
}

QString TZuMemIniFile::DecodeText(const QByteArray &bytes) {
    return IniBytesToText(bytes, &encoding_, &codePage_);
}

bool TZuMemIniFile::ReadUtf8Pieces(QFile &file, qint64 from, bool strict, QString &text) {
    constexpr qint64 kPiece = qint64(1) << 20;
    text.clear();
    text.reserve(file.size() - from);
    if (!file.seek(from))
        return false;
    QByteArray carry;
    for (;;) {
        const QByteArray piece = carry + file.read(kPiece);
        const bool end = piece.size() == carry.size() || file.atEnd();
        qsizetype cut = piece.size();
        if (!end) {
            // The last character may be cut: it starts the next piece.
            while (cut > 0 && (uchar(piece[cut - 1]) & 0xC0) == 0x80)
                --cut;
            if (cut > 0)
                --cut;
        }
        const QByteArray part = QByteArray::fromRawData(piece.constData(), cut);
        if (strict && !IsValidUtf8(part))
            return false;
        text += QString::fromUtf8(part);
        carry = piece.mid(cut);
        if (end)
            return true;
    }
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
        if (l.HasEquals() && SameName(l.Key(), ident))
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
    return l ? l->Value().toString() : def;
}

void TZuMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    Section &s = AddSection(section);
    if (Line *l = FindLine(s, ident)) {
        if (l->Value() != value) {
            *l = Line::Pair(l->Key().toString(), value);
            modified_ = true;
        }
        return;
    }
    s.lines.push_back(Line::Pair(ident, value));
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
            if (l.HasEquals())
                out << l.Key().toString();
    return out;
}

QStringList TZuMemIniFile::ReadSectionValues(const QString &section) const {
    QStringList out;
    if (const Section *s = FindSection(section))
        for (const Line &l : s->lines)
            out << l.Text();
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
                           [&](const Line &l) { return l.HasEquals() && SameName(l.Key(), ident); });
    if (it != s->lines.end()) {
        s->lines.erase(it);
        modified_ = true;
    }
}

void TZuMemIniFile::RenameKey(const QString &section, const QString &from, const QString &to) {
    Section *s = FindSection(section);
    if (!s)
        return;
    if (FindLine(*s, from)) {
        if (!SameName(from, to))
            DeleteKey(section, to);
        Line *l = FindLine(*s, from);
        *l = Line::Pair(to, l->Value().toString());
        modified_ = true;
    }
}

void TZuMemIniFile::Clear() {
    if (!sections_.empty())
        modified_ = true;
    sections_.clear();
    index_.clear();
    text_ = QString();
}

QStringList TZuMemIniFile::GetStrings() const {
    QStringList out;
    for (const Section &s : sections_) {
        out << u'[' + s.name + u']';
        for (const Line &l : s.lines)
            out << l.Text();
        out << QString();
    }
    return out;
}

QString TZuMemIniFile::GetText() const {
    qsizetype size = 0;
    for (const Section &s : sections_) {
        size += s.name.size() + 6;
        for (const Line &l : s.lines)
            size += l.Key().size() + l.Value().size() + 3;
    }
    QString text;
    text.reserve(size);
    for (const Section &s : sections_) {
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Line &l : s.lines) {
            if (l.HasEquals()) {
                text += l.Key();
                text += u'=';
            }
            text += l.Value();
            text += QStringLiteral("\r\n");
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TZuMemIniFile::SetText(const QString &text) {
    Clear();
    // A copy of our own: the caller's text may be raw data it frees.
    text_ = QString(text.constData(), text.size());
    ParseLines(text_, true);
    modified_ = true;
}

void TZuMemIniFile::SetStrings(const QStringList &lines) {
    Clear();
    Section *current = nullptr;
    for (const QString &line : lines)
        AddLine(QStringView(line).trimmed(), false, current);
    modified_ = true;
}

void TZuMemIniFile::AddLine(QStringView s, bool raw, Section *&current, std::vector<qsizetype> *counts) {
    if (s.isEmpty() || s.startsWith(u';'))
        return;
    if (s.startsWith(u'[') && s.endsWith(u']') && s.size() >= 2) {
        current = &AddSection(s.mid(1, s.size() - 2).trimmed().toString());
        return;
    }
    if (!current)
        return;
    if (counts) {
        counts->resize(sections_.size());
        ++(*counts)[size_t(current - sections_.data())];
    } else {
        current->lines.push_back(Line::Parsed(s, raw));
    }
}

void TZuMemIniFile::ParseLines(QStringView text, bool raw) {
    std::vector<qsizetype> counts;
    for (std::vector<qsizetype> *pass : {&counts, static_cast<std::vector<qsizetype> *>(nullptr)}) {
        Section *current = nullptr;
        const qsizetype n = text.size();
        qsizetype start = 0;
        while (start <= n) {
            // One line up to CR LF, LF or CR (or the end).
            qsizetype end = start;
            while (end < n && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            AddLine(text.mid(start, end - start).trimmed(), raw, current, pass);
            start = end + (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        }
        if (pass)
            for (size_t i = 0; i < counts.size(); ++i)
                sections_[i].lines.reserve(sections_[i].lines.size() + size_t(counts[i]));
    }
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
