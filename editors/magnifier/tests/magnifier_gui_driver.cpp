// The magnifier beside a window with a known pattern, for the test that
// moves the pointer over the pattern and compares what the magnifier shows
// with the screen itself.

#include "controls/tests/edition_gui_driver.h"
#include "core/environment/resources.h"
#include "editors/magnifier/frm_magnifier.h"
#include "tests/support/gui_driver.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {

QString Num(int v) { return QString::number(v); }

// Every pixel differs from its neighbours, so a shifted or blended copy shows.
class TPatternWindow : public QWidget {
public:
    TPatternWindow() : QWidget(nullptr, Qt::FramelessWindowHint) { setFixedSize(400, 300); }

protected:
    void paintEvent(QPaintEvent *) override {
        QImage img(size(), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, ((x ^ y) * 9) & 255));
        QPainter(this).drawImage(0, 0, img);
    }
};

} // namespace

// Commands: "zoom n" (the menu item), "draw file" (one frame saved as PNG;
// reports the square, the pointer's pixel and the cursor's box), "texts",
// "close". Reports "hidden" and "freed" as the window goes.
VGUI_SCENE(magnifier) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *pattern = new TPatternWindow;
    pattern->move(0, 0);
    frmMagnifier = new TfrmMagnifier;
    frmMagnifier->move(760, 560);
    QObject::connect(frmMagnifier, &TfrmMagnifier::OnHide, [] { vgui::Report({QStringLiteral("hidden")}); });
    QObject::connect(frmMagnifier, &QObject::destroyed, [] {
        vgui::Report({QStringLiteral("freed"), Num(frmMagnifier == nullptr)});
    });
    vgui::OnCommand([](const QStringList &f) {
        TfrmMagnifier *m = frmMagnifier;
        if (!m)
            return;
        if (f.value(0) == QLatin1String("zoom")) {
            if (QAction *a = m->ZoomItem(f.value(1).toInt()))
                a->trigger();
            vgui::Report({QStringLiteral("zoom"), Num(m->Factor())});
        } else if (f.value(0) == QLatin1String("draw")) {
            m->DrawMagnifier();
            m->Bitmap().save(f.value(1), "PNG");
            const QRect s = m->Square().Source;
            const QPoint at = MagnifiedPointer(m->Square(), m->Bitmap().size(), m->Factor());
            const QCursor c = ProgramCursor(415);
            const QRect box(at - c.hotSpot(), c.pixmap().size());
            vgui::Report({QStringLiteral("drawn"), Num(s.x()), Num(s.y()), Num(s.width()), Num(s.height()),
                          Num(QCursor::pos().x()), Num(QCursor::pos().y()), Num(box.x()), Num(box.y()),
                          Num(box.width()), Num(box.height())});
        } else if (f.value(0) == QLatin1String("texts")) {
            QStringList texts{QStringLiteral("texts"), m->windowTitle()};
            for (int i = 2; i <= 4; ++i)
                texts << m->ZoomItem(i)->text() + QLatin1Char('=') + Num(m->ZoomItem(i)->isChecked());
            vgui::Report(texts);
        } else if (f.value(0) == QLatin1String("close")) {
            m->close();
        }
    });
    vgui::ShowAndReport(pattern, QStringLiteral("pattern"));
    vgui::ShowAndReport(frmMagnifier, QStringLiteral("magnifier"));
}
