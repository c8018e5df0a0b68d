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

#include "core/environment/placeholders.h"
#include "core/environment/settings.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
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
    SetCurrentLanguage(QStringLiteral("english"));
    // The element kinds' layer classes, as the program registers them at start.
    InitFBObjectsUnit();

    const QStringList photos = {root + QStringLiteral("/data/photos/harbour.jpg"),
                                root + QStringLiteral("/lib/common/photos/landscape.jpg"),
                                root + QStringLiteral("/lib/common/photos/portrait.jpg"),
                                root + QStringLiteral("/lib/common/photos/square.jpg")};
    for (const QString &photo : photos)
        if (!QFileInfo(photo).isFile())
            return Fail(photo + QStringLiteral(" is missing"));

    TImage32 image;
    image.SetViewportSize(QSize(800, 600));
    auto edit = std::make_unique<TFBEdit>(&image, &image.Layers());
    TZuNewData book;
    book.ProductCode = QStringLiteral("00");
    book.Format = 210;
    book.FormatStr = QStringLiteral("Photo book 30 x 30 cm");
    book.Style = QStringLiteral("default");
    book.Pages = 6;
    if (!edit->NewProject(book))
        return Fail(QStringLiteral("no new project: ") + edit->LastError);
    // One photo on each of the first spreads, two on the cover.
    int placed = 0;
    for (int spread = 0; spread < static_cast<int>(edit->Spreads.size()) && placed < photos.size(); ++spread) {
        edit->Navigate(spread, false);
        const int count = spread == 0 ? 2 : 1;
        for (int i = 0; i < count && placed < photos.size(); ++i, ++placed)
            if (!edit->ObjectAdd(otImage, photos[placed], 30 + 110 * i, 40, 90, 70, 0, 0))
                return Fail(QStringLiteral("cannot place ") + photos[placed]);
    }

    // Texts in English and Hebrew on the first middle spread, and the spine's title.
    const auto rtfOf = [](const QString &text, const QString &font, int size, bool rightToLeft, int alignment) {
        QByteArray rtf;
        SimpleTextToRtf(text, font, size, rtf, rightToLeft, alignment, 0x00573D1D, 0);
        return QString::fromLatin1(rtf);
    };
    edit->Navigate(2, false);
    const struct {
        float x;
        QString rtf;
    } texts[] = {
        {105, rtfOf(QStringLiteral("A summer by the sea: long days, warm evenings and the sound of the waves."),
                    QStringLiteral("DejaVu Serif"), 14, false, 0)},
        {315, rtfOf(QStringLiteral("\u05E7\u05D9\u05E5 \u05DC\u05D9\u05D3 \u05D4\u05D9\u05DD: "
                                   "\u05D9\u05DE\u05D9\u05DD \u05D0\u05E8\u05D5\u05DB\u05D9\u05DD "
                                   "\u05D5\u05E2\u05E8\u05D1\u05D9\u05DD \u05D7\u05DE\u05D9\u05DD."),
                    QStringLiteral("David CLM"), 16, true, 2)},
    };
    for (const auto &t : texts) {
        auto *text = dynamic_cast<TFBTextObject *>(edit->ObjectAdd(otText, QString(), t.x, 150, 100, 40, 0, 0));
        if (!text)
            return Fail(QStringLiteral("cannot place a text"));
        edit->TextCommand(5, t.rtf, text);
    }
    edit->Navigate(0, false);
    TFBSpineObject *spine = nullptr;
    auto *cover = dynamic_cast<TFBDoublePage *>(edit->Spreads.front().get());
    if (!cover || !cover->Left || !cover->Right)
        return Fail(QStringLiteral("the book has no cover spread"));
    for (const TFBSinglePage *page : {cover->Left.get(), cover->Right.get()})
        for (const auto &r : page->Records)
            if (r->ObjectType == otSpine && !spine)
                spine = dynamic_cast<TFBSpineObject *>(r->Layer.get());
    // The demo covers bring no spine: one at the fold, as tall as the cover.
    if (!spine)
        spine = dynamic_cast<TFBSpineObject *>(edit->ObjectAdd(otSpine, QString(), cover->Right->GetOffset() - 0.01f,
                                                               cover->Height / 2, 7, cover->Height, 0, 0));
    if (!spine)
        return Fail(QStringLiteral("cannot place the spine"));
    edit->SpineCommand(4, rtfOf(QStringLiteral("Our summer"), QStringLiteral("DejaVu Sans"), 12, false, 1), spine);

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
