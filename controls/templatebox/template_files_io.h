#pragma once
// The files the template box reads: category names (format.data), template
// descriptors, source lists and custom-template descriptors, and the pictures
// of templates (descriptor previews, content thumbnails, colour swatches and
// library entry thumbnails). Layouts in template_files_io.cpp.
//
// The picture routines touch nothing but their arguments and the files, so
// that they can run on worker threads.

#include "controls/templatebox/template_categories.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The lines of [categories_<Group>] of a format.data; nullopt when the file
// does not exist or cannot be read.
std::optional<TCategoryNames> ReadCategoryNames(const QString &formatDataFile, const QString &group);

// What the box reads of a descriptor's [common].
struct TTemplateDescriptor {
    QString Category;
    QString Color; // "#AARRGGBB"
    QString Template;
    QString Type;
    bool Single = false;
    QString FilterValue;
};

// Raises EFOpenError when the file exists but cannot be read; a missing file
// reads as an empty descriptor.
TTemplateDescriptor ReadTemplateDescriptor(const QString &fileName, const QString &filterKey);

struct TSourceListLine {
    QString Path; // as stored, "\" turned into "/"
    bool Enabled = true;
};

// The numbered list of [Section]; nullopt when the file has no "count" key
// there. Raises EFOpenError for a file that exists but cannot be read.
std::optional<std::vector<TSourceListLine>> ReadSourceList(const QString &fileName,
                                                           const QString &section);

struct TCustomisation {
    QStringList CategoryLines;                            // "key;visible;fixed;caption"
    std::vector<std::pair<QString, QString>> Templates;   // template Name, "category;enabled"
};

// Nullopt when the file does not exist. Raises EFOpenError when it cannot be read.
std::optional<TCustomisation> ReadCustomisation(const QString &fileName);
// Writes the descriptor whole and atomically (the folder must exist).
// [templates] lines of the old file whose names are neither written now nor
// in Loaded (the templates this run knows) are kept. Raises EFCreateError
// when the file cannot be written.
void WriteCustomisation(const QString &fileName, const TCustomisation &custom, const QSet<QString> &loaded);

// The entries of a library file: name and the stream position after each
// entry header. Empty when the file is not a library.
struct TLibraryEntry {
    QString Name;
    qint64 Position = 0;
};
// Raises EFOpenError when the file cannot be opened.
std::vector<TLibraryEntry> ReadLibraryEntries(const QString &fileName);

// ---------------------------------------------------------------- pictures

// What a cell's picture needs; paths already expanded.
struct TTemplatePictureRequest {
    quint8 SourceKind = kTemplateFromFile;
    QString FileName;         // the descriptor, or the library
    qint64 EntryPosition = 0; // library entries
    bool Stretch = false;     // resample to ThumbWidth × ThumbHeight
    int ThumbWidth = 64;
    int ThumbHeight = 64;
    float PageWidthMM = 0;    // aspect of colour swatches
    float PageHeightMM = 0;
};

struct TTemplatePicture {
    bool Ok = false;
    QImage Picture; // premultiplied, ready to draw
    // Descriptors only: the record's fields read with the picture.
    bool HasFields = false;
    QString Color;
    QString TemplateKind;
    QString TemplateType;
    QString Caption;
    bool Single = false;
};

// The side of a colour swatch.
inline constexpr int kSwatchSize = 64;

// True when the picture's source is there: the descriptor file, or the
// first chunk header of the entry inside a library of LibrarySize bytes.
bool TemplatePictureSourceExists(const TTemplatePictureRequest &request, qint64 librarySize);

// Reads and decodes a cell's picture; Ok False on any failure.
TTemplatePicture LoadTemplatePicture(const TTemplatePictureRequest &request);

// A colour swatch: the largest size of the page's aspect that fits 64 × 64
// (64 × 64 for a page without size), filled with the colour made opaque over
// white and outlined in grey.
QImage MakeColorSwatch(const QString &color, float pageWidthMM, float pageHeightMM);
