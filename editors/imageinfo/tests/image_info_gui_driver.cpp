// The image information window of a picture element on the demo
// installation: the element is made from the photograph the test passes,
// cleaned by the red-eye, despeckle and noise filters, and shown.
//
//   imageinfo <photo> [left,top,right,bottom ...]   the red eyes' rectangles
//
// Commands: "tab i" shows a tab, "rows" reports each EXIF row ("row",
// caption, value) and "info" the file data lines; "closed" once the window
// is gone.

#include "controls/tests/edition_gui_driver.h"
#include "core/environment/placeholders.h"
#include "document/elements/image_object.h"
#include "document/elements/tests/element_fixture.h"
#include "editors/imagefilters/noise_filters.h"
#include "editors/imagefilters/red_eye.h"
#include "editors/imageinfo/frm_image_info.h"
#include "tests/support/gui_driver.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

VGUI_SCENE(imageinfo) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    vgui::RecordOpenedUrls();
    RegisterImageObjectClass();
    static QTemporaryDir home;
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);
    static eltest::ElementDocument doc;
    TFBObjectIni &record = doc.Record(otImage, QStringLiteral("100;150;80;60;0"));
    static TFBImageObject picture(doc.view.edit.get(), 0, &record, doc.Layers());
    Bitmap32 bitmap;
    if (!picture.AssignSource(args.value(0)) || !picture.LoadRawBitmap(&bitmap)) {
        vgui::Report({QStringLiteral("error"), QStringLiteral("assign")});
        return QCoreApplication::exit(1);
    }
    for (const QString &eye : args.mid(1)) {
        const QStringList c = eye.split(u',');
        RemoveRedEye(bitmap, TRect{c.value(0).toInt(), c.value(1).toInt(), c.value(2).toInt(), c.value(3).toInt()});
    }
    Despeckle(bitmap, 1, -1, 256);
    NoiseFilter(bitmap, 8, 0);
    TFBImageProperties props = picture.Properties;
    props.EditedFlag = true;
    picture.ApplyImageEdit(bitmap, props, false);

    vgui::OnCommand([](const QStringList &f) {
        auto *w = qobject_cast<TfrmImageInfo *>(QApplication::activeModalWidget());
        if (!w)
            return;
        if (f.value(0) == QLatin1String("tab")) {
            w->PageControl()->setCurrentIndex(f.value(1).toInt());
            vgui::Report({QStringLiteral("tab"), f.value(1)});
        } else if (f.value(0) == QLatin1String("rows")) {
            for (const QString &row : w->Rows())
                vgui::Report({QStringLiteral("row"), row.section(u'|', 0, 0), row.section(u'|', 1)});
            vgui::Report({QStringLiteral("rows"), QString::number(w->Rows().size())});
        } else if (f.value(0) == QLatin1String("info")) {
            vgui::Report(QStringList{QStringLiteral("info")} + w->labInfo2()->text().split(u'\n'));
        }
    });
    QTimer::singleShot(0, qApp, [] {
        vgui::ReportNextModal(QStringLiteral("imageinfo"));
        ShowImageInfo(picture);
        vgui::Report({QStringLiteral("closed")});
        QCoreApplication::quit();
    });
}
