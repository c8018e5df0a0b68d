#pragma once
// Template names as styles, templates and the project index store them
// ("{cover}\retro", "{layout}\two.data") and the folders they may point at.

#include <QString>

class TZuMemIniFile;

// The stored name without its extension (either separator).
QString StoredWithoutExt(const QString &Stored);
// The template's ".data" file, placeholders expanded, as a native path.
QString TemplateDataFile(const QString &Stored);
// Whether an expanded path lies inside the library, installation or
// project folders; templates come with downloads and must not point
// anywhere else.
bool IsTemplatePathAllowed(const QString &Expanded);
// Whether a template's ".data" file is one of the edition's own, inside
// {libroot} (laid out for the style's reading direction), rather than the
// user's or a download's.
bool IsLibraryTemplate(const QString &Stored);
// [common] source of a template when it passes IsTemplatePathAllowed
// (placeholders expanded), else empty (and a line in the debug log).
QString TemplateSourceOf(const TZuMemIniFile &Template);

// True for the kinds a template source names after its last "|" ("image",
// "lib", "customlib", "extralib", ...), compared without regard to case: a
// file name may hold "|" itself, so sources split at the last "|" only when
// a kind follows it.
bool IsTemplateSourceType(const QString &Type);
