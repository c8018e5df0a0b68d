#include "core/i18n/custom_strings.h"

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "core/i18n/language_source.h"

QString GetCustomStringW(const QString &name, const QString &language) {
    return GetLngTextW(ExpandPath(QStringLiteral("{customlng}")),
                       language.isEmpty() ? CurrentOrDefaultLanguage() : language, QStringLiteral("CustomStrings"),
                       name);
}
