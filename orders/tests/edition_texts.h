#pragma once
// The built demo edition's language file in English for the forms made
// while the object lives, as the program reads it; put back afterwards.

#include "core/i18n/language_source.h"
#include "tests/support/test_support.h"

#include <QFileInfo>

namespace otest {

class EditionTexts {
public:
    // Folder: where the test may write the settings file naming the language.
    explicit EditionTexts(const QString &Folder) {
        const QString lng = vtest::DataPath(QStringLiteral("../volumbra.lng"));
        available_ = QFileInfo(lng).isFile();
        SetDefaultLanguageFileName(lng);
        const QString ini = Folder + QStringLiteral("/language.ini");
        vtest::WriteFileBytes(ini, "[common]\r\nlanguage=english\r\n");
        SetLanguageIniFile(ini);
        TLanguageSource::ClearSectionCache();
    }
    ~EditionTexts() {
        SetDefaultLanguageFileName({});
        SetLanguageIniFile({});
        TLanguageSource::ClearSectionCache();
    }
    EditionTexts(const EditionTexts &) = delete;
    EditionTexts &operator=(const EditionTexts &) = delete;
    // False when the demo edition is not built.
    bool Available() const { return available_; }

private:
    bool available_ = false;
};

} // namespace otest
