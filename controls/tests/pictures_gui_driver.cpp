// Pictures on a real page view, in the demo installation's environment and
// language: the edition's generated photographs filled, fitted, turned and
// mirrored, wearing the demo effect library's shadow, background, mask and
// decorations. Commands: "size" fits the spread into the view; "photos"
// reports "photo NAME WIDTH HEIGHT" for each photograph used;
// "copy FILE" assigns FILE to a picture of 80 x 60 mm, crops it to
// (100, 50)-(500, 350), tones it grey and copies it to the clipboard, then
// reports "copied WIDTH HEIGHT".

#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/editor/tests/editor_fixture.h"
#include "document/elements/layout_effect_manager.h"
#include "document/model/object_ini.h"
#include "tests/support/gui_driver.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const char *const kPhotos[] = {"landscape", "portrait", "square", "panorama", "small"};

QString Photo(const char *name) {
    return ExpandPath(QStringLiteral("{common}/photos/") + QLatin1String(name) + QStringLiteral(".jpg"));
}

} // namespace

VGUI_SCENE(pictures) {
    if (!StartEdition())
        return;
    InitFBObjectsUnit();
    static QTemporaryDir home;
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);

    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(QStringLiteral("Pictures"), window);
    TImage32 &image = view->Image();

    auto *edit = new TFBEdit(&image, &image.Layers());
    QObject::connect(window, &QObject::destroyed, [edit] { delete edit; });
    edit->Spreads.push_back(std::make_unique<etest::Spread>(*edit, 2, 306));
    edit->CurrentSpread = 0;
    auto *spread = static_cast<etest::Spread *>(edit->Spreads.back().get());
    for (TFBBookPart &p : edit->BookFormat.Parts) {
        p.Width = 306;
        p.Height = 306;
        p.BleedX = 3;
        p.BleedY = 3;
    }
    edit->BookFormat.CenterZone = 10;
    edit->SetViewExtras(4 | 16);
    edit->LoadSettings();

    const QString library = ExpandPath(QStringLiteral("{effect}/effects.lib|"));
    const auto add = [edit](etest::Page &page, const QString &position) {
        TFBObjectIni &r = page.Add(otImage);
        r.WriteValue(QStringLiteral("position"), position);
        return static_cast<TFBImageObject *>(r.CreateLayer(&edit->LayerImage, 0));
    };
    const auto picture = [&](etest::Page &page, const QString &position, const char *photo, const QString &extra,
                             const QStringList &effects) {
        TFBImageObject *p = add(page, position);
        if (!p->AssignSource(Photo(photo) + extra))
            vgui::Report({QStringLiteral("error"), QStringLiteral("assign"), QLatin1String(photo)});
        for (const QString &e : effects)
            if (!p->EffectManager->LoadEffect(library + e, QString()))
                vgui::Report({QStringLiteral("error"), QStringLiteral("effect"), e});
        return p;
    };
    // Left page: filled with a soft shadow, fitted on paper, turned behind
    // the stamp's mask, mirrored in an oval frame.
    picture(spread->left, QStringLiteral("80;80;110;80;0"), "landscape", QString(), {QStringLiteral("softshadow")});
    picture(spread->left, QStringLiteral("220;80;100;100;0"), "panorama", QStringLiteral("|1"),
            {QStringLiteral("paper"), QStringLiteral("plainframe")});
    picture(spread->left, QStringLiteral("85;210;90;90;25"), "square", QString(),
            {QStringLiteral("stamp"), QStringLiteral("softshadow")});
    picture(spread->left, QStringLiteral("220;220;100;80;0"), "landscape", QString(), {QStringLiteral("ovalframe")})
        ->MirrorImage(1);
    // Right page: a portrait fitted and a quarter turn, a ribbon, a frame
    // with its own shadow, and the small photograph mirrored upside down.
    picture(spread->right, QStringLiteral("80;100;90;130;0"), "portrait", QStringLiteral("|1|1"),
            {QStringLiteral("ribbon"), QStringLiteral("softshadow")});
    picture(spread->right, QStringLiteral("220;90;110;90;-15"), "small", QString(), {QStringLiteral("framedshadow")});
    TFBImageObject *flipped = picture(spread->right, QStringLiteral("150;240;200;70;0"), "panorama", QString(),
                                      {QStringLiteral("paper"), QStringLiteral("plainframe")});
    flipped->MirrorImage(2);
    edit->ArrangeLayers(1);

    auto copies = std::make_shared<std::vector<TFBImageObject *>>();
    vgui::OnCommand([edit, &image, spread, add, copies](const QStringList &fields) {
        const QString command = fields.value(0);
        if (command == u"size") {
            edit->SetWorkspaceSize(40, 40, 306, 612);
            image.Changed();
            vgui::Report({QStringLiteral("sized")});
        } else if (command == u"photos") {
            for (const char *name : kPhotos) {
                const QSize s = QImageReader(Photo(name)).size();
                vgui::Report({QStringLiteral("photo"), QLatin1String(name), QString::number(s.width()),
                              QString::number(s.height())});
            }
        } else if (command == u"copy") {
            TFBImageObject *p = add(spread->right, QStringLiteral("150;150;80;60;0"));
            copies->push_back(p);
            if (!p->AssignSource(fields.value(1))) {
                vgui::Report({QStringLiteral("copied"), QStringLiteral("0"), QStringLiteral("0")});
                return;
            }
            p->Properties.CropRect = {100, 50, 500, 350};
            p->Properties.Toning = tnGrey;
            p->Rebuild(rbFull | rbFilter);
            p->CopyToClipboard();
            const QImage shown = p->ClipboardPicture();
            image.Changed();
            vgui::Report({QStringLiteral("copied"), QString::number(shown.width()), QString::number(shown.height())});
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("pictures"));
}
