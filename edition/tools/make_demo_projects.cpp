// Makes the demo edition's example photo book, saved by the program's own
// writers in both project forms: "Demo book.vbk", the single archive, and
// "Demo book (split).vbk" with its "Demo book (split) Files" folder, and the
// template package "summer.vbk" (the book with its preview). Each
// book is opened again before the tool succeeds.
//
//   make_demo_projects <installation folder> <target folder>
//
// The installation folder is the one make_content filled (lib/ with the
// demo formats and styles, data/photos); the book uses its photographs.
// The book is one a user could have made in English: a page count its style
// allows, the edition's photographs in the boxes of its cover (the front)
// and pages, the title on the spine at the fold, and the pictures' sources
// named by the installation's folders ({data}, {common}), never by this
// build's.

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/double_page.h"
#include "graphics/richtext/rtf_tools.h"
#include "document/files/project_lifecycle.h"
#include "core/formats/archive_inspection.h"
#include "platform/zip/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

bool Fail(const QString &text) {
    std::fprintf(stderr, "make_demo_projects: %s\n", qPrintable(text));
    return false;
}

bool Make(const QString &root, const QString &target) {
    QTemporaryDir work;
    if (!work.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    const QString tmp = work.filePath(QStringLiteral("user/tmp"));
    RegisterVirtualPath(QStringLiteral("libroot"), root + QStringLiteral("/lib"), 0);
    RegisterVirtualPath(QStringLiteral("_libroot"), work.filePath(QStringLiteral("user/lib")), vpCreate);
    RegisterVirtualPath(QStringLiteral("_tmp"), tmp, vpCreate);
    RegisterVirtualPath(QStringLiteral("_data"), work.filePath(QStringLiteral("user/data")), vpCreate);
    RegisterVirtualPath(QStringLiteral("wtmp"), work.filePath(QStringLiteral("wtmp")), vpCreate);
    RegisterVirtualPath(QStringLiteral("home"), tmp, 0);
    RegisterVirtualPath(QStringLiteral("customlng"), root + QStringLiteral("/volumbra.VLB-DEMO.lng"), 0);
    // The folders the pictures' sources name, as an installation has them.
    RegisterVirtualPath(QStringLiteral("data"), root + QStringLiteral("/data"), 0);
    RegisterVirtualPath(QStringLiteral("common"), root + QStringLiteral("/lib/common"), 0);
    SetCurrentLanguage(QStringLiteral("english"));
    // The element kinds' layer classes, as the program registers them at start.
    InitFBObjectsUnit();

    for (const char *photo : {"data/photos/harbour.jpg", "lib/common/photos/landscape.jpg",
                              "lib/common/photos/portrait.jpg", "lib/common/photos/square.jpg",
                              "lib/common/photos/panorama.jpg"})
        if (!QFileInfo(QDir(root).filePath(QLatin1String(photo))).isFile())
            return Fail(QLatin1String(photo) + QStringLiteral(" is missing"));

    TImage32 image;
    image.SetViewportSize(QSize(800, 600));
    auto edit = std::make_unique<TFBEdit>(&image, &image.Layers());
    TZuNewData book;
    book.ProductCode = QStringLiteral("00");
    book.Format = 210;
    // What the start assistant stores for the format, made in English.
    book.FormatStr = QStringLiteral("Photo book 30 x 30 cm");
    book.Style = QStringLiteral("default");
    // The smallest count the style allows.
    book.Pages = 24;
    if (!edit->NewProject(book))
        return Fail(QStringLiteral("no new project: ") + edit->LastError);
    if (!edit->AllowedPageCounts.contains(QString::number(edit->GetPageCount())))
        return Fail(QStringLiteral("the style does not allow %1 pages").arg(edit->GetPageCount()));

    const auto rtfOf = [](const QString &text, const QString &font, int size, bool rightToLeft, int alignment) {
        QByteArray rtf;
        SimpleTextToRtf(text, font, size, rtf, rightToLeft, alignment, 0x00573D1D, 0);
        return QString::fromLatin1(rtf);
    };
    // The style's boxes of a page, in their order on it (layers exist on the
    // spread shown).
    const auto boxesOf = [](const TFBSinglePage &page, quint8 kind) {
        QList<TFBLayoutObject *> found;
        for (TFBObjectIni *r : page.RecordList())
            if (r->ObjectType == kind && r->Layer)
                found << r->Layer.get();
        return found;
    };
    // A picture of the edition in a box of the size it prints well at (at
    // least the lab's resolution), its centre at X (spread) and Y; its
    // source named as the program finds it in any installation, not in this
    // build's folders.
    const auto fill = [&](TFBLayoutObject *box, const QString &photo, float x, float y, float w, float h) {
        auto *picture = dynamic_cast<TFBImageObject *>(box);
        if (!picture)
            return false;
        picture->SetGeometry(x, y, w, h, 0);
        edit->ImageCommand(0, QDir(root).filePath(photo), picture);
        if (!picture->Ini || picture->Ini->ReadString(QStringLiteral("source")).isEmpty())
            return false;
        const bool data = photo.startsWith(QLatin1String("data/"));
        QString stored = (data ? QStringLiteral("{data}/") : QStringLiteral("{common}/")) +
                         photo.mid(data ? 5 : QStringLiteral("lib/common/").size());
        picture->Ini->WriteValue(QStringLiteral("source"), stored.replace(u'/', u'\\'));
        return true;
    };
    // A text in a box of its own size, its centre at X (spread) and Y.
    const auto write = [&](TFBLayoutObject *box, const QString &rtf, float x, float y, float w, float h) {
        auto *text = dynamic_cast<TFBTextObject *>(box);
        if (!text)
            return false;
        text->SetGeometry(x, y, w, h, 0);
        edit->TextCommand(5, rtf, text);
        return true;
    };
    const auto spreadAt = [&](int index) { return dynamic_cast<TFBDoublePage *>(edit->Spreads.at(index).get()); };

    // The cover: the landscape in the front's picture box, the title under
    // it, the harbour small on the back, the title on the spine at the fold.
    edit->Navigate(0, false);
    TFBDoublePage *cover = spreadAt(0);
    if (!cover || !cover->Left)
        return Fail(QStringLiteral("the book has no cover spread"));
    const float fold = cover->Width / 2;
    const QList<TFBLayoutObject *> coverPictures = boxesOf(*cover->Left, otImage);
    const QList<TFBLayoutObject *> coverTexts = boxesOf(*cover->Left, otText);
    if (coverPictures.isEmpty() || coverTexts.isEmpty())
        return Fail(QStringLiteral("the cover has no picture and title boxes"));
    const float front = coverPictures.front()->X;
    if (front < fold)
        return Fail(QStringLiteral("the cover's picture box is not on the front"));
    if (!fill(coverPictures.front(), QStringLiteral("lib/common/photos/landscape.jpg"), front, 145, 150, 100) ||
        !write(coverTexts.front(), rtfOf(QStringLiteral("Our summer"), QStringLiteral("DejaVu Serif"), 32, false, 1),
               coverTexts.front()->X, coverTexts.front()->Y, coverTexts.front()->Width, coverTexts.front()->Height))
        return Fail(QStringLiteral("the cover's boxes are not filled"));
    TFBLayoutObject *back = edit->ObjectAdd(otImage, QString(), 2 * fold - front, 145, 60, 40, 0, 0);
    if (!back || !fill(back, QStringLiteral("data/photos/harbour.jpg"), 2 * fold - front, 145, 60, 40))
        return Fail(QStringLiteral("cannot place the harbour on the back"));
    TFBSpineObject *spine = nullptr;
    for (TFBLayoutObject *box : boxesOf(*cover->Left, otSpine))
        spine = spine ? spine : dynamic_cast<TFBSpineObject *>(box);
    // The demo covers bring no spine: one at the fold, as tall as the cover.
    if (!spine)
        spine = dynamic_cast<TFBSpineObject *>(edit->ObjectAdd(otSpine, QString(), fold, cover->Height / 2, 7, cover->Height, 0, 0));
    if (!spine)
        return Fail(QStringLiteral("cannot place the spine"));
    edit->SpineCommand(4, rtfOf(QStringLiteral("Our summer"), QStringLiteral("DejaVu Sans"), 12, false, 1), spine);

    // Page 1: the panorama over a caption.
    edit->Navigate(1, false);
    const TFBDoublePage *first = spreadAt(1);
    if (!first || !first->Right)
        return Fail(QStringLiteral("the book has no page 1"));
    const TFBSinglePage &page1 = *first->Right;
    const float right1 = page1.GetOffset();
    const QList<TFBLayoutObject *> pictures1 = boxesOf(page1, otImage), texts1 = boxesOf(page1, otText);
    if (pictures1.isEmpty() || texts1.isEmpty() ||
        !fill(pictures1.front(), QStringLiteral("lib/common/photos/panorama.jpg"), right1 + 153, 125, 250, 250.0f / 3) ||
        !write(texts1.front(), rtfOf(QStringLiteral("The hills above the lake"), QStringLiteral("DejaVu Serif"), 14, false, 1),
               right1 + 153, 200, 200, 16))
        return Fail(QStringLiteral("page 1 has no picture and text boxes to fill"));

    // The first middle spread: the square and the portrait side by side
    // over an English text on its left page, the landscape over a Hebrew
    // text on its right page.
    edit->Navigate(2, false);
    TFBDoublePage *middle = spreadAt(2);
    if (!middle || !middle->Left || !middle->Right)
        return Fail(QStringLiteral("the book has no middle spread"));
    const float right2 = middle->Right->GetOffset();
    const QList<TFBLayoutObject *> pictures2 = boxesOf(*middle->Left, otImage);
    const QList<TFBLayoutObject *> pictures3 = boxesOf(*middle->Right, otImage), texts3 = boxesOf(*middle->Right, otText);
    if (pictures2.size() < 2 || pictures3.isEmpty() || texts3.isEmpty() ||
        !fill(pictures2[0], QStringLiteral("lib/common/photos/square.jpg"), 95, 110, 90, 90) ||
        !fill(pictures2[1], QStringLiteral("lib/common/photos/portrait.jpg"), 211, 110, 80, 120) ||
        !write(edit->ObjectAdd(otText, QString(), 153, 230, 100, 40, 0, 0),
               rtfOf(QStringLiteral("A summer by the sea: long days, warm evenings and the sound of the waves."),
                     QStringLiteral("DejaVu Serif"), 14, false, 0),
               153, 230, 100, 40) ||
        !fill(pictures3.front(), QStringLiteral("lib/common/photos/landscape.jpg"), right2 + 153, 110, 150, 100) ||
        !write(texts3.front(),
               rtfOf(QStringLiteral("\u05E7\u05D9\u05E5 \u05DC\u05D9\u05D3 \u05D4\u05D9\u05DD: "
                                    "\u05D9\u05DE\u05D9\u05DD \u05D0\u05E8\u05D5\u05DB\u05D9\u05DD "
                                    "\u05D5\u05E2\u05E8\u05D1\u05D9\u05DD \u05D7\u05DE\u05D9\u05DD."),
                     QStringLiteral("David CLM"), 16, true, 2),
               right2 + 153, 230, 100, 40))
        return Fail(QStringLiteral("the first middle spread has no boxes to fill"));
    edit->BuildImageList();
    edit->Navigate(0, false);

    QDir().mkpath(target);
    const struct {
        QString name, options;
    } forms[] = {{QStringLiteral("Demo book.vbk"), QStringLiteral("ver2a")},
                 {QStringLiteral("Demo book (split).vbk"), QString()}};
    for (const auto &form : forms) {
        const QString file = QDir(target).filePath(form.name);
        if (!edit->Save(file, form.options, QStringLiteral("Demo photo book")))
            return Fail(file + QStringLiteral(": ") + edit->LastError);
    }
    // The template package the demo lab offers for download: the book with
    // its template index, thumbnail, snapshots and translated texts under
    // "preview/", as the start assistant lists it. Its id is its file name.
    {
        const QString package = QDir(target).filePath(QStringLiteral("summer.vbk"));
        const QString shots = work.filePath(QStringLiteral("preview"));
        QFile::remove(package);
        QDir().mkpath(shots);
        edit->TemplateId = QStringLiteral("summer");
        edit->Template.SetValue(QStringLiteral("title"), QStringLiteral("Summer"));
        edit->Template.SetValue(QStringLiteral("tag"), QStringLiteral("Harbour, beach and hills"));
        edit->Template.SetValue(QStringLiteral("themes"), QStringLiteral("1"));
        // Every picture box of the book takes one of the user's pictures
        // (the style's layouts bring more than the photos placed here).
        int boxes = 0;
        for (const TFBObjectIni *r : edit->AllRecords())
            boxes += r->ObjectType == otImage;
        edit->Template.SetValue(QStringLiteral("images"), QString::number(boxes));
        const bool saved = edit->Save(package, QStringLiteral("ver2a"), QStringLiteral("Summer template"));
        edit->TemplateId.clear();
        edit->Template.Clear();
        if (!saved || !edit->ExportSnapshots(shots, 400, 0, nullptr, 85))
            return Fail(QStringLiteral("no template package: ") + edit->LastError);
        const QImage first(QDir(shots).filePath(QStringLiteral("snapshot0.jpg")));
        const QString thumb = work.filePath(QStringLiteral("thumb.jpg"));
        if (first.isNull() || !first.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(thumb, "JPG", 85))
            return Fail(QStringLiteral("no template thumbnail"));
        try {
            const QByteArray password = ProjectArchivePassword();
            ZipArchive zip(package, ZipArchive::OpenMode::Modify);
            for (const QString &shot : QDir(shots).entryList({QStringLiteral("snapshot*.jpg")}, QDir::Files))
                zip.AddFile(QDir(shots).filePath(shot), QStringLiteral("preview/") + shot, password, ZipMethod::Store);
            zip.AddFile(thumb, QStringLiteral("preview/thumb.jpg"), password, ZipMethod::Store);
            zip.AddData(QStringLiteral("[english]\ntitle=Summer\ntag=Harbour, beach and hills\n"
                                       "description=A summer photo book: the harbour, the beach and "
                                       "the hills, with a spine title.\n[hebrew]\ntitle=קיץ\ntag=נמל, חוף וגבעות\n"
                                       "description=אלבום קיץ: הנמל, החוף והגבעות, עם כותרת בשדרה.\n")
                            .toUtf8(),
                        QStringLiteral("preview/localization.data"), password);
            zip.Commit();
        } catch (const std::exception &e) {
            return Fail(package + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        }
    }
    for (const auto &form : forms) {
        TZuNewData open;
        open.FileName = QDir(target).filePath(form.name);
        if (!edit->LoadProject(open) || edit->Spreads.empty())
            return Fail(open.FileName + QStringLiteral(" does not open: ") + edit->LastError);
    }
    edit.reset();
    DoneFBObjectsUnit();
    RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_demo_projects <installation folder> <target folder>\n");
        return 2;
    }
    return Make(QFileInfo(args[1]).absoluteFilePath(), QFileInfo(args[2]).absoluteFilePath()) ? 0 : 1;
}
