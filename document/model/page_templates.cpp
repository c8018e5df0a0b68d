// A page or a spread saved as a template: cover, background or layout.
//
// <name>.data (INI):
// [common]
//   version=3  template=cover|background|layout  sourcetype  category
//   source                 the caller's, background kinds only, when given
//   type alignment params color transparency   the background's (background kinds)
//   split                  kinds 3 to 5
//   nolayout / nobackground   "1" for kinds 1 / 2 (neither for 0)
//   single                 kinds 3 to 8: "1" for one page, "0" for both
// [;prefix;n]              one per element (cover and layout kinds): only
//   template and position; n counts on from the sections the file held,
//   and kind 6 puts the right page's elements in spread coordinates.
// <name>.image             the background's picture (for kind 3 the right page's)
// <name>.thumb             the preview, JPEG quality 100

#include "document/model/double_page.h"

#include "core/util/errors.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini_keys.h"
#include "document/model/template_paths.h"
#include "graphics/imaging/image_probe.h"

#include <QFileInfo>

namespace {

const QString kCommon = QStringLiteral("common");

bool IsBackgroundKind(int Kind) {
    return Kind == TFBDoublePage::tkCoverBackground || (Kind >= TFBDoublePage::tkBackgrounds &&
                                                        Kind <= TFBDoublePage::tkRightBackground);
}

QString TemplateKindName(int Kind) {
    if (Kind <= TFBDoublePage::tkCoverLayout)
        return QStringLiteral("cover");
    return Kind <= TFBDoublePage::tkRightBackground ? QStringLiteral("background") : QStringLiteral("layout");
}

} // namespace

void TFBDoublePage::WritePageTemplate(const TFBSinglePage &Page, TZuMemIniFile &File, int Kind,
                                      const QImage *Thumbnail, int &Number) {
    const QString base = StoredWithoutExt(File.FileName());
    const QList<TFBObjectIni *> records = Page.GetSortedRecords();
    if (IsBackgroundKind(Kind)) {
        for (TFBObjectIni *r : records) {
            if (r->ObjectType != otBackground)
                continue;
            for (const char *key : {"type", "alignment", "params", "color", "transparency"})
                File.WriteString(kCommon, QLatin1String(key), r->ReadString(QLatin1String(key)));
            if (Kind != tkCoverBackground)
                File.WriteString(kCommon, QStringLiteral("split"), r->ReadString(QStringLiteral("split")));
            // A page without a picture still gets its descriptor.
            const QString picture = ResolveImageDataPath(r->ReadString(objectkeys::Data));
            if (!picture.isEmpty() && !CopyFileSet(picture + QStringLiteral(".image"), base + QStringLiteral(".image"),
                                                   cfsClearAttributes))
                throw EFCreateError(QStringLiteral("Cannot create file \"%1\".").arg(base + QStringLiteral(".image")));
            break;
        }
    } else {
        const QString offset = Kind == tkSpreadLayout
                                   ? QString::asprintf("%0.3f;%0.3f", static_cast<double>(Page.GetOffset()), 0.0)
                                   : QStringLiteral("0;0");
        for (TFBObjectIni *r : records) {
            if (!(r->GetKindFlags() & okfLayoutElement))
                continue;
            if (Number < 0)
                Number = static_cast<int>(File.ReadSections().size()) - 1;
            r->SaveToFile(File, QString(), offset, skLayoutTemplate, QString::number(Number++));
        }
    }
    switch (Kind) {
    case tkCoverBackground: File.WriteString(kCommon, QStringLiteral("nolayout"), QStringLiteral("1")); break;
    case tkCoverLayout: File.WriteString(kCommon, QStringLiteral("nobackground"), QStringLiteral("1")); break;
    case tkBackgrounds:
    case tkSpreadLayout: File.WriteString(kCommon, QStringLiteral("single"), QStringLiteral("0")); break;
    default: File.WriteString(kCommon, QStringLiteral("single"), QStringLiteral("1")); break;
    }
    if (Thumbnail && !Thumbnail->isNull())
        SaveBitmapAsJpeg(*Thumbnail, base + QStringLiteral(".thumb"), 100, false);
}

void TFBDoublePage::SaveAsTemplate(const QString &FileName, const QString &Category, const QImage *Thumbnail,
                                   int Kind, const QString &SourceType, const QString &Source) {
    if (Kind < tkCover || Kind > tkRightLayout)
        throw EZuError(QStringLiteral("SaveAsTemplate: no template kind %1").arg(Kind));
    TZuMemIniFile file(FileName);
    file.SetAutoSave(false);
    file.WriteString(kCommon, QStringLiteral("version"), QStringLiteral("3"));
    file.WriteString(kCommon, QStringLiteral("template"), TemplateKindName(Kind));
    file.WriteString(kCommon, QStringLiteral("sourcetype"), SourceType);
    file.WriteString(kCommon, QStringLiteral("category"), Category);
    if ((Kind <= tkCoverBackground || IsBackgroundKind(Kind)) && !Source.isEmpty())
        file.WriteString(kCommon, QStringLiteral("source"), Source);

    int number = -1;
    switch (Kind) {
    case tkCover:
        WritePageTemplate(*Left, file, tkCoverBackground, nullptr, number);
        WritePageTemplate(*Left, file, tkCoverLayout, Thumbnail, number);
        file.DeleteKey(kCommon, QStringLiteral("nobackground"));
        file.DeleteKey(kCommon, QStringLiteral("nolayout"));
        break;
    case tkBackgrounds:
    case tkSpreadLayout:
        WritePageTemplate(*Left, file, Kind, nullptr, number);
        WritePageTemplate(*Right, file, Kind, Thumbnail, number);
        break;
    case tkRightBackground:
    case tkRightLayout:
        WritePageTemplate(*Right, file, Kind, Thumbnail, number);
        break;
    default:
        WritePageTemplate(*Left, file, Kind, Thumbnail, number);
        break;
    }
    file.UpdateFile();
}
