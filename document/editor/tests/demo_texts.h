#pragma once
// The document model's texts (section "FBOBJECTS") from the demo edition's
// language file for the lifetime of the object.

#include "core/i18n/language_source.h"
#include "document/elements/fb_objects.h"
#include "tests/support/test_support.h"

namespace etest {

// The model's unit for the length of a test: started here only when no one
// had, and then ended, so that the next test to start it makes its texts
// afresh from the language files it set up.
class ObjectsUnit {
public:
    ObjectsUnit() : made_(!ObjectsLanguageSource()) {
        if (made_)
            InitFBObjectsUnit();
    }
    ~ObjectsUnit() {
        if (made_)
            DoneFBObjectsUnit();
    }
    ObjectsUnit(const ObjectsUnit &) = delete;
    ObjectsUnit &operator=(const ObjectsUnit &) = delete;

private:
    bool made_;
};

class DemoTexts {
public:
    DemoTexts() {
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
    }

private:
    ObjectsUnit unit_;
    bool default_ = false;
    QString file_;
};

} // namespace etest
