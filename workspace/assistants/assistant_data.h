#pragma once
// What the start assistant knows without its form: the lab's fixed table of
// products and formats, the pictures and information pages that belong to
// them, the calendar's languages, the lay-flat notice of a book format and
// the request it hands to the main window for a new project.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TZuNewData;

struct TAssistantProduct {
    QString Id;           // "00" books, "03" calendars
    QList<int> Formats;   // format ids in list order
    QString HelpTopic;    // the product's help page topic
    QStringList FormatPages; // the formats' information pages, in list order
};

// The products in list order (0 books, 1 calendars).
const QList<TAssistantProduct> &AssistantProducts();
inline constexpr int kProductBooks = 0;
inline constexpr int kProductCalendars = 1;

// {libroot}/<product>/<format>/format.png; the product's own picture with
// Format < 0, the library root's with Product < 0.
QString AssistantPicture(int Product, int Format);
// The information page of a product (Format < 0) or format; the lab's home
// page with Product < 0. Empty when the edition names no host.
QString AssistantInfoPage(int Product, int Format);

// The calendar languages' locale ids, in the order of TxtLanguage.
const QList<int> &CalendarLocaleIds();
// A locale id as the calendar options write it ("40D").
QString LocaleIdText(int LocaleId);
// The options of a new calendar.
QString CalendarOptions(const QString &Year, int Month, int LocaleId, const QString &Style);

// The price list a book format's lay-flat limit is read from.
QString AssistantPriceFile();
// The maximum lay-flat page count to tell the user for a book format, or
// nothing when the format has no lay-flat limit to show (nolayflat=1, no
// maxlayflat in its section, no section, or no price list).
std::optional<QString> MaxLayflatNotice(int Format);

// The request for a new project of the table's product and format.
struct TAssistantCalendar {
    QString Year;
    int Month = 8;
    int LocaleId = 0x40D;
    QString Style;
    bool UseDates = false;
};
void FillNewProject(TZuNewData &Data, int Product, int Format, const QString &FormatTitle,
                    const TAssistantCalendar *Calendar);

// --- Template packages ({_templates}/**/*.vbk) --------------------------------


struct TTemplateEntry {
    QString Id;
    QString Path;
    QString Title;
    QString Tag;
    QString ProductId;
    int Format = 0;
    int Images = 0;
    int Pages = 0;
    quint32 Themes = 0;
    QImage Thumb;
    QDateTime Date;
    bool Deletable = false;
};

// {_cache}/templates/<package file name>/
QString TemplateCacheFolder(const QString &Package);
// Empties Cache and writes the package's project index (enciphered), its
// thumbnail and its localisation into it by base name; nothing else of the
// package is written. False, with Cache emptied, when the package cannot be
// read.
bool UnpackTemplate(const QString &Package, const QString &Cache);
// The entry of a package unpacked into Cache, in Language (title and tag
// from the localisation when it has them); nothing when its index is
// unreadable.
std::optional<TTemplateEntry> ReadTemplateEntry(const QString &Package, const QString &Cache,
                                                const QString &Language);
// Every package under {_templates} (unpacked when its cache is missing or
// older), newest first; packages that cannot be read are named in Damaged.
QList<TTemplateEntry> LoadTemplateList(const QString &Language, QStringList *Damaged);
// Deletes File when it is a regular file inside {_templates}.
bool DeleteTemplatePackage(const QString &File);
// Where a package a download link names lands: {_templates}/<base name>,
// only for a safe base name with the project extension; empty otherwise.
QString TemplateDownloadTarget(const QString &LinkName);
