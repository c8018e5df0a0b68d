// A preview of the demo book's spreads and the workspace overview in real
// windows, in the demo installation's environment: the book is made by a
// page view's editor off screen, with a photo on the first middle spread
// (one corner in the bleed). Argument: "0" or "1", the preview's mode, or
// "overview". Command "show N" shows spread N and reports "shown" with the
// view's bitmap width and height, the layers' shift and the spread's size
// and bleed in millimetres.

#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/util/units.h"
#include "document/editor/preview_edit.h"
#include "document/elements/fb_objects.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "tests/support/gui_driver.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Four coloured quarters, as the photos of the editor's tests.
QString Photo(const QString &folder) {
    QImage img(320, 240, QImage::Format_RGB32);
    const QRgb c[4] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 200), qRgb(240, 200, 0)};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, c[(x * 2 / img.width()) + 2 * (y * 2 / img.height())]);
    const QString file = QDir(folder).filePath(QStringLiteral("photo.jpg"));
    img.save(file, "JPEG", 92);
    return file;
}

QString Mm(double v) { return QString::number(v, 'f', 3); }

} // namespace

VGUI_SCENE(preview) {
    if (!StartEdition())
        return;
    InitFBObjectsUnit();
    static QTemporaryDir photos;

    // The open project, on a page view nobody sees.
    auto *bookView = new TImage32;
    bookView->SetViewportSize(QSize(1000, 700));
    auto *edit = new TFBEdit(bookView, &bookView->Layers());
    edit->LoadSettings();
    TZuNewData d;
    d.ProductCode = QStringLiteral("00");
    d.Format = 210;
    d.FormatStr = QStringLiteral("Demo 21 x 21");
    d.Style = QStringLiteral("default");
    d.Pages = 24;
    if (!edit->NewProject(d)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("book"), edit->LastError});
        return;
    }
    edit->Navigate(2, false);
    const QString photo = Photo(photos.path());
    edit->ObjectAdd(otImage, photo, 150, 80, 120, 90, 0, 0);
    edit->ObjectAdd(otImage, photo, 20, 190, 60, 45, 0, 0);

    const bool overview = args.value(0) == u"overview";
    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(overview ? QStringLiteral("Workspace overview") : QStringLiteral("Preview"), window);
    TImage32 &image = view->Image();
    TFBPreview *preview = overview ? new TFBWorkspaceOverview(*edit, &image)
                                   : new TFBPreview(*edit, static_cast<quint8>(args.value(0).toInt()), &image);
    QObject::connect(window, &QObject::destroyed, [preview, edit, bookView] {
        delete preview;
        delete edit;
        delete bookView;
    });
    preview->SetWorkspaceMode(overview ? 0 : 3);
    preview->SetPaintMode(1);

    vgui::OnCommand([preview, &image](const QStringList &fields) {
        if (fields.value(0) != u"show")
            return;
        const int index = fields.value(1).toInt();
        preview->Navigate(index, false);
        image.Changed();
        const auto *spread = dynamic_cast<const TFBDoublePage *>(preview->Spreads.at(static_cast<size_t>(index)).get());
        const TFBBookPart &part = preview->BookFormat.Parts[spread ? spread->Part : 0];
        vgui::Report({QStringLiteral("shown"), QString::number(image.Bitmap().Width()),
                      QString::number(image.Bitmap().Height()), Mm(image.Layers().Shift().x()),
                      Mm(image.Layers().Shift().y()), Mm(spread ? spread->Width : 0), Mm(spread ? spread->Height : 0),
                      Mm(part.BleedX + part.DynamicBleed), Mm(part.BleedY)});
    });
    vgui::ShowAndReport(window, QStringLiteral("preview"));
}
