#include "core/i18n/language_source.h"

#include "core/environment/settings.h"
#include "core/i18n/message_dlg.h"
#include "core/util/codepage.h"
#include "core/util/ini_engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMetaProperty>

namespace {

// Written on plain QObjects through the property names Qt uses for the
// component's text (the widgets layer knows more).
class TPlainApplier final : public TLanguageApplier {
public:
    bool SetComponentText(QObject *component, const QString &property, const QString &text) override {
        return SetPlainComponentText(component, property, text);
    }
    void ApplyRightToLeft(QObject *owner, bool rightToLeft) override {
        if (rightToLeft && owner->metaObject()->indexOfProperty("layoutDirection") >= 0)
            owner->setProperty("layoutDirection", QVariant::fromValue(Qt::RightToLeft));
    }
};

TPlainApplier g_plainApplier;
TLanguageApplier *g_applier = nullptr;
QString g_languageIniFile;
QString g_defaultLanguageFile;

// Section items per (file name without folder + "-" + "[SECTION]"), lower case.
QHash<QString, TLanguageItems> &SectionCache() {
    static QHash<QString, TLanguageItems> cache;
    return cache;
}

QString ExePathWith(const QString &ext) {
    const QString exe = QCoreApplication::applicationFilePath();
    const QFileInfo fi(exe);
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + ext;
}

} // namespace

bool SetPlainComponentText(QObject *component, const QString &property, const QString &text) {
    static const QHash<QString, QStringList> map = {
        {QStringLiteral("caption"), {"text", "title", "windowTitle"}},
        {QStringLiteral("hint"), {"toolTip"}},
        {QStringLiteral("text"), {"text", "plainText"}},
        {QStringLiteral("title"), {"title", "windowTitle"}},
    };
    QStringList names = map.value(property.toLower());
    if (names.isEmpty() && !property.isEmpty())
        names << property.left(1).toLower() + property.mid(1);
    const QMetaObject *mo = component->metaObject();
    for (const QString &n : names) {
        const int idx = mo->indexOfProperty(n.toLatin1().constData());
        if (idx >= 0 && mo->property(idx).isWritable() &&
            mo->property(idx).typeId() == QMetaType::QString)
            return component->setProperty(n.toLatin1().constData(), text);
    }
    return false;
}

void SetLanguageApplier(TLanguageApplier *applier) { g_applier = applier; }
TLanguageApplier &CurrentLanguageApplier() { return g_applier ? *g_applier : g_plainApplier; }

QString LanguageIniFile() {
    return g_languageIniFile.isEmpty() ? ExePathWith(QStringLiteral(".ini")) : g_languageIniFile;
}
void SetLanguageIniFile(const QString &fileName) { g_languageIniFile = fileName; }
QString DefaultLanguageFileName() {
    return g_defaultLanguageFile.isEmpty() ? ExePathWith(QStringLiteral(".lng")) : g_defaultLanguageFile;
}
void SetDefaultLanguageFileName(const QString &fileName) { g_defaultLanguageFile = fileName; }

QString LeftToRightValue(const QString &Text, bool RightToLeft) {
    if (!RightToLeft || Text.trimmed().isEmpty())
        return Text;
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + Text.trimmed() + QChar(0x2069);
}

QString MissingText(const QString &key) {
    return QStringLiteral("$ERROR:") + key + QLatin1Char('$');
}
bool IsMissingText(const QString &text) {
    return text.startsWith(QLatin1String("$ERROR:"), Qt::CaseInsensitive);
}

TLanguageSource::TLanguageSource(QObject *owner) : QObject(owner), owner_(owner) {
    languageInfo_.Charset = 1;
    languageFile_ = DefaultLanguageFileName();
    ReadLanguageList();
    if (owner)
        sectionName_ = owner->objectName();
}

TLanguageSource::~TLanguageSource() = default;

QString TLanguageSource::IniLanguage() const {
    const QString language =
        ReadIniStringAnyEncoding(LanguageIniFile(), QStringLiteral("common"), QStringLiteral("language"));
    // Before the user settings exist (a start-up failure) forms still speak
    // a language.
    return language.isEmpty() ? CurrentOrDefaultLanguage() : language;
}

void TLanguageSource::Loaded() {
    loading_ = false;
    if (readLanguageFromIni_)
        SelectLanguage(IniLanguage());
    if (!defaultLanguageFile_)
        languageFile_.clear();
    ApplyLanguage();
}

void TLanguageSource::SetLanguage(const QString &value) {
    ClearSectionCache();
    const QString upper = value.toUpper();
    if (upper != language_ && !readLanguageFromIni_ && (language_.isEmpty() || languageChange_)) {
        SelectLanguage(upper);
        if (!loading_)
            ApplyLanguage();
    }
}

void TLanguageSource::SetLanguageFile(const QString &value) {
    if (defaultLanguageFile_)
        return;
    languageFile_ = value;
    ReadLanguageList();
    ClearSectionCache();
}

void TLanguageSource::SetReadLanguageFromIni(bool value) {
    if (loading_ || value == readLanguageFromIni_) {
        readLanguageFromIni_ = value;
        return;
    }
    readLanguageFromIni_ = value;
    SelectLanguage(IniLanguage());
    ApplyLanguage();
}

void TLanguageSource::SetSectionName(const QString &name) {
    sectionName_ = name;
    if (LoadSection())
        ApplyTexts();
}

void TLanguageSource::SelectLanguage(const QString &name) {
    language_ = name.toUpper();
    const int charset = languageInfo_.Charset;
    languageInfo_ = GetLanguageInfo(language_);
    // The charset slot remembers what was last applied.
    languageInfo_.Charset = charset;
}

QByteArray TLanguageSource::GetText(const QString &key) const {
    const QByteArray k = key.toLatin1();
    for (const TLanguageItem &item : sectionItems_) {
        const auto itemKey = ItemKey(item.Line);
        if (itemKey && qstricmp(itemKey->constData(), k.constData()) == 0)
            return ItemValueBytes(item.Line);
    }
    return MissingText(key).toLatin1();
}

QString TLanguageSource::GetTextW(const QString &key) const {
    const QByteArray k = key.toLatin1();
    for (const TLanguageItem &item : sectionItems_) {
        const auto itemKey = ItemKey(item.Line);
        if (itemKey && qstricmp(itemKey->constData(), k.constData()) == 0)
            return ItemValueText(item);
    }
    return MissingText(key);
}

QString TLanguageSource::GetTextWAlt(const QString &key, const QString &altKey) const {
    const QString text = GetTextW(key);
    return text.startsWith(QLatin1String("$ERROR"), Qt::CaseInsensitive) ? GetTextW(altKey) : text;
}

bool TLanguageSource::AddSection(const QString &name) { return LoadSection(name); }

void TLanguageSource::MergeLanguageFile(const QString &fileName) {
    TLanguageSource other;
    other.loading_ = false;
    other.SetDefaultLanguageFile(false);
    other.SetLanguageFile(fileName);
    other.SetLanguage(language_);
    other.sectionName_ = sectionName_;
    if (other.LoadSection())
        sectionItems_.append(other.sectionItems_);
}

bool TLanguageSource::IsChinese() const {
    return language_ == QLatin1String("TRADCHINESE") || language_ == QLatin1String("SIMPCHINESE");
}

bool TLanguageSource::IsRightToLeft() const {
    // Whole names: "ARAB" or "HEBREWX" are not right-to-left languages.
    return language_ == QLatin1String("HEBREW") || language_ == QLatin1String("ARABIC");
}

bool TLanguageSource::IsLanguageSupported(const QString &name, bool checkCodePage) const {
    if (!languages_.contains(language_, Qt::CaseInsensitive))
        return false;
    return !checkCodePage || IsCodePageSupported(GetLanguageInfo(name).CodePage);
}

void TLanguageSource::ReloadLanguage(bool /*force*/) {
    if (readLanguageFromIni_)
        SelectLanguage(IniLanguage().toUpper());
    ApplyLanguage();
}

void TLanguageSource::ApplyLanguage() {
    if (!owner_)
        return;
    int charset = 1;
    bool rtl = false;
    if (language_ == QLatin1String("HEBREW")) {
        charset = 177;
        rtl = true;
    } else if (language_ == QLatin1String("ARABIC")) {
        charset = 178;
        rtl = true;
    } else if (language_ == QLatin1String("RUSSIAN")) {
        charset = 204;
    }
    if (LoadSection()) {
        ApplyCharset(charset, rtl, true);
        ApplyTexts();
    }
}

bool TLanguageSource::LoadSection(const QString &name) {
    if (languageFile_.isEmpty() || language_.isEmpty() || !QFileInfo::exists(languageFile_))
        return false;
    const bool own = name.isEmpty();
    const QString section = own ? sectionName_ : name;
    const QString header = QLatin1Char('[') + section.toUpper() + QLatin1Char(']');
    if (own)
        sectionItems_.clear();
    const QString key =
        (QFileInfo(languageFile_).fileName() + QLatin1Char('-') + header).toLower();
    auto it = SectionCache().constFind(key);
    if (it != SectionCache().constEnd() && !IsRightToLeft()) {
        sectionItems_.append(*it);
        return true;
    }
    const auto items = ReadLanguageSection(languageFile_, language_, section);
    SectionCache().insert(key, items.value_or(TLanguageItems{}));
    if (!items)
        return false;
    sectionItems_.append(*items);
    return true;
}

void TLanguageSource::ApplyTexts() {
    if (!owner_)
        return;
    TLanguageApplier &applier = CurrentLanguageApplier();
    for (const TLanguageItem &item : sectionItems_) {
        const QByteArray &line = item.Line;
        const qsizetype dash = line.indexOf('-');
        const qsizetype eq = line.indexOf('=');
        if (dash <= 0 || eq < 0 || eq <= dash + 1)
            continue;
        const QString component = QString::fromLatin1(line.left(dash));
        const QString property = QString::fromLatin1(line.mid(dash + 1, eq - dash - 1));
        QObject *target = nullptr;
        if (component.compare(owner_->objectName(), Qt::CaseInsensitive) == 0) {
            target = owner_;
        } else {
            for (QObject *child : owner_->findChildren<QObject *>()) {
                if (child->objectName().compare(component, Qt::CaseInsensitive) == 0) {
                    target = child;
                    break;
                }
            }
        }
        if (target)
            applier.SetComponentText(target, property, ItemValueText(item));
    }
}

void TLanguageSource::ApplyCharset(int charset, bool rightToLeft, bool force) {
    // Qt picks fonts per script itself; only the direction needs applying.
    if (!force && charset == languageInfo_.Charset)
        return;
    languageInfo_.Charset = charset;
    if (owner_ && rightToLeft)
        CurrentLanguageApplier().ApplyRightToLeft(owner_, true);
}

bool TLanguageSource::ReadLanguageList() {
    if (!QFileInfo::exists(languageFile_))
        return false;
    const auto names = ReadLanguageNames(languageFile_);
    if (!names) {
        LngMessageDlg(QStringLiteral("Error while reading language file"), mtError,
                      MsgButtons({mbOK}), 0);
        return false;
    }
    languages_ = *names;
    return true;
}

void TLanguageSource::ClearSectionCache() { SectionCache().clear(); }

namespace {

std::unique_ptr<TLanguageSource> OneShot(const QString &languageFile, const QString &language,
                                         const QString &section) {
    auto src = std::make_unique<TLanguageSource>();
    src->Loaded();
    src->SetDefaultLanguageFile(false);
    src->SetLanguageFile(languageFile);
    src->SetLanguage(language);
    src->SetSectionName(section);
    return src;
}

} // namespace

QByteArray GetLngText(const QString &languageFile, const QString &language,
                      const QString &section, const QString &key) {
    return OneShot(languageFile, language, section)->GetText(key);
}

QString GetLngTextW(const QString &languageFile, const QString &language, const QString &section,
                    const QString &key) {
    return OneShot(languageFile, language, section)->GetTextW(key);
}

QString GetLngTextWDef(const QString &def, const QString &languageFile, const QString &language,
                       const QString &section, const QString &key) {
    const QString text = GetLngTextW(languageFile, language, section, key);
    return text.startsWith(QLatin1String("$ERROR:")) ? def : text;
}

QString ReadIniStringAnyEncoding(const QString &fileName, const QString &section,
                                 const QString &key) {
    try {
        return TZuMemIniFile(fileName).ReadString(section, key);
    } catch (const std::exception &) {
        return {};
    }
}
