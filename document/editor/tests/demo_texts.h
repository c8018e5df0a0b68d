#pragma once
// The document model's texts (section "FBOBJECTS") from the demo edition's
// language file for the lifetime of the object.

#include "core/i18n/language_source.h"
#include "document/elements/fb_objects.h"
#include "tests/support/test_support.h"

namespace etest {

class DemoTexts {
public:
    DemoTexts() {
        made_ = !ObjectsLanguageSource();
        if (made_)
            InitFBObjectsUnit();
        TLanguageSource *t = ObjectsLanguageSource();
        file_ = t->LanguageFile();
        default_ = t->DefaultLanguageFile();
        t->SetDefaultLanguageFile(false);
        t->SetLanguageFile(vtest::SourcePath(QStringLiteral("edition/program/volumbra.lng")));
        t->ReloadLanguage();
    }
    ~DemoTexts() {
        TLanguageSource *t = ObjectsLanguageSource();
        t->SetLanguageFile(file_);
        t->SetDefaultLanguageFile(default_);
        t->ReloadLanguage();
        if (made_)
            DoneFBObjectsUnit();
    }

private:
    bool made_ = false;
    bool default_ = false;
    QString file_;
};

} // namespace etest
