#pragma once
// The translation component that every form carries: it reads the form's
// section of the language file for the current language, writes the
// translated texts into the form's components (matched by objectName),
// mirrors right-to-left languages, and answers text look-ups by key.
//
// Core knows no widgets: writing texts into controls and mirroring them is
// done by a TLanguageApplier that the widgets layer installs at start-up.
// Without one, texts are written through Qt properties of plain QObjects.

#include "core/i18n/language_file.h"

#include <QObject>
#include <QPointer>

class TLanguageSource;

class TLanguageApplier {
public:
    virtual ~TLanguageApplier() = default;
    // Writes one Component-Property text; false when the component has no
    // such property (the line is then skipped).
    virtual bool SetComponentText(QObject *component, const QString &property,
                                  const QString &text) = 0;
    // Right-to-left reading and mirrored positions for the owner's controls.
    virtual void ApplyRightToLeft(QObject *owner, bool rightToLeft) = 0;
};

// Writes a text through the Qt property that stands for a VCL property
// (Caption -> text/title/windowTitle, Hint -> toolTip, others by name).
bool SetPlainComponentText(QObject *component, const QString &property, const QString &text);

// Installs the applier (not owned; null restores the plain one).
void SetLanguageApplier(TLanguageApplier *applier);
TLanguageApplier &CurrentLanguageApplier();

// The INI file whose [common] language components read (the user settings).
QString LanguageIniFile();
void SetLanguageIniFile(const QString &fileName);
// The executable's path with the extension ".lng", or the file set in its
// place (empty restores the executable's): tests that run one executable
// side by side each read a copy of their own.
QString DefaultLanguageFileName();
void SetDefaultLanguageFileName(const QString &fileName);

// A value that reads left to right (numbers with their unit, a file's path)
// as right-to-left text shows it: isolated with direction marks, so that its
// parts keep their order; unchanged left to right.
QString LeftToRightValue(const QString &Text, bool RightToLeft);

// Missing translations read "$ERROR:" + key + "$".
QString MissingText(const QString &key);
bool IsMissingText(const QString &text);

class TLanguageSource : public QObject {
    Q_OBJECT
public:
    // Owner: the form whose components are translated (may be null).
    explicit TLanguageSource(QObject *owner = nullptr);
    ~TLanguageSource() override;

    QObject *Owner() const { return owner_; }

    bool DefaultLanguageFile() const { return defaultLanguageFile_; }
    void SetDefaultLanguageFile(bool value) { defaultLanguageFile_ = value; }
    QString Language() const { return language_; }
    void SetLanguage(const QString &value);
    QString LanguageFile() const { return languageFile_; }
    void SetLanguageFile(const QString &value);
    bool LanguageChange() const { return languageChange_; }
    void SetLanguageChange(bool value) { languageChange_ = value; }
    bool ReadLanguageFromIni() const { return readLanguageFromIni_; }
    void SetReadLanguageFromIni(bool value);
    QString SectionName() const { return sectionName_; }
    void SetSectionName(const QString &name);

    const TLanguageItems &SectionItems() const { return sectionItems_; }
    const QStringList &Languages() const { return languages_; }
    const TLanguageInfo &LanguageInfo() const { return languageInfo_; }

    // Called once the form's components exist (the end of the form's set-up).
    void Loaded();
    bool IsLoading() const { return loading_; }

    void SelectLanguage(const QString &name);
    QByteArray GetText(const QString &key) const;
    QString GetTextW(const QString &key) const;
    QString GetTextWAlt(const QString &key, const QString &altKey) const;
    bool AddSection(const QString &name);
    void MergeLanguageFile(const QString &fileName);
    bool IsChinese() const;
    bool IsRightToLeft() const;
    bool IsLanguageSupported(const QString &name, bool checkCodePage) const;
    void ReloadLanguage(bool force = false);

    void ApplyLanguage();
    bool LoadSection(const QString &name = {});
    void ApplyTexts();
    void ApplyCharset(int charset, bool rightToLeft, bool force);
    bool ReadLanguageList();

    // Empties the process-wide section cache.
    static void ClearSectionCache();

private:
    QString IniLanguage() const;

    QPointer<QObject> owner_;
    bool defaultLanguageFile_ = true;
    QString language_;
    QString languageFile_;
    bool languageChange_ = true;
    bool readLanguageFromIni_ = false;
    QString sectionName_;
    TLanguageItems sectionItems_;
    QStringList languages_;
    TLanguageInfo languageInfo_;
    bool loading_ = true;
};

// One key of any section without a form.
QByteArray GetLngText(const QString &languageFile, const QString &language,
                      const QString &section, const QString &key);
QString GetLngTextW(const QString &languageFile, const QString &language, const QString &section,
                    const QString &key);
QString GetLngTextWDef(const QString &def, const QString &languageFile, const QString &language,
                       const QString &section, const QString &key);

// [Section] Key of an INI file in any encoding the INI engine reads.
QString ReadIniStringAnyEncoding(const QString &fileName, const QString &section,
                                 const QString &key);
