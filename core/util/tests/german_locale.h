#pragma once
// Runs a test body under a German locale: Qt's default QLocale and the C
// library's (compiled into the sandbox with localedef, so nothing has to be
// installed system-wide). Both are restored afterwards.

#include "tests/support/test_support.h"

#include <QDir>
#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <string>

class GermanLocale {
public:
    GermanLocale() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const char *old = std::setlocale(LC_ALL, nullptr);
        saved_ = old ? old : "C";
        if (::vtest::HaveTool(QStringLiteral("localedef"))) {
            const QString dir = QDir(::vtest::SandboxDir()).filePath(QStringLiteral("locale"));
            const QString target = dir + QStringLiteral("/de_DE.UTF-8");
            if (!QDir(target).exists()) {
                QDir().mkpath(dir);
                ::vtest::RunTool(QStringLiteral("localedef"),
                                 {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                  QStringLiteral("UTF-8"), target});
            }
            const char *oldPath = std::getenv("LOCPATH");
            hadLocPath_ = oldPath != nullptr;
            if (oldPath)
                savedLocPath_ = oldPath;
            ::setenv("LOCPATH", QFile::encodeName(dir).constData(), 1);
            setLocPath_ = true;
        }
        cLocale_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
        if (setLocPath_) { // child processes must not inherit it
            if (hadLocPath_)
                ::setenv("LOCPATH", savedLocPath_.c_str(), 1);
            else
                ::unsetenv("LOCPATH");
        }
        QLocale::setDefault(QLocale::c());
    }
    // True when the C library writes "1,5" now, i.e. printf would be wrong.
    bool CLocaleActive() const { return cLocale_; }

private:
    std::string saved_;
    std::string savedLocPath_;
    bool hadLocPath_ = false;
    bool setLocPath_ = false;
    bool cLocale_ = false;
};
