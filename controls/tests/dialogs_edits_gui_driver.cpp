// Scenes of the pop-ups, the slider controls, the field gallery and the
// open dialog, for the tests that drive them on the test display.

#include "controls/combos/zu_combo_box.h"
#include "controls/combos/zu_font_combo_box.h"
#include "controls/dialogs/zu_dialogs.h"
#include "controls/dropdown/drop_down.h"
#include "controls/edits/filter_edit.h"
#include "controls/edits/x_shape.h"
#include "controls/edits/zu_spin_edit.h"
#include "controls/i18n/form_language.h"
#include "controls/sliders/jvx_slider_spin_edit.h"
#include "controls/sliders/slider_popups.h"
#include "controls/sliders/zu_slider_edit.h"
#include "controls/tests/edition_gui_driver.h"
#include "core/i18n/language_source.h"
#include "tests/support/gui_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

// Shorthand for turning integers into the text fields of report lines.
QString Num(int v) { return QString::number(v); }

// Reports the next pop-up window under Name once it is on screen, with its
// position on the screen.
void ReportNextPopup(const QString &name) {
    // Polls every 20 ms for the active pop-up. The first tick that finds one deletes the timer and
    // reports that widget, so the watcher must be armed just before the pop-up opens. The timer
    // hangs on qApp, so it outlives the code that started it. If no pop-up ever appears, it keeps
    // polling.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name] {
        if (QWidget *w = QApplication::activePopupWidget()) {
            timer->deleteLater();
            vgui::Report({QStringLiteral("popupat"), Num(w->x()), Num(w->y()), Num(w->width()), Num(w->height())});
            vgui::ReportWhenShown(w, name);
        }
    });
    timer->start(20);
}

// The position is relative to the widget's top-level window, not the screen. The fields, "geometry
// name x y w h", match what the tests' Geometry helper reads.
void ReportGeometry(const QString &name, const QWidget *w) {
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    vgui::Report({QStringLiteral("geometry"), name, Num(at.x()), Num(at.y()), Num(w->width()), Num(w->height())});
}

} // namespace

// A window with a drop-down that the test opens with "open X Y"; the
// pop-up holds a slider and an OK button that closes it. Reports
// "result <Popup's result> <slider value>".
VGUI_SCENE(dropdown) {
    auto *owner = new QWidget;
    owner->setWindowTitle(QStringLiteral("Drop-down owner"));
    owner->setGeometry(100, 100, 400, 300);
    auto *button = new QPushButton(QStringLiteral("Open"), owner);
    button->setGeometry(20, 20, 100, 30);
    vgui::ShowAndReport(owner, QStringLiteral("owner"));
    // Any command other than "open X Y" is ignored.
    vgui::OnCommand([owner, button](const QStringList &f) {
        if (f.value(0) != QLatin1String("open"))
            return;
        const QPoint at(f.value(1).toInt(), f.value(2).toInt());
        // Runs on the next turn of the event loop, outside the command handler. The pop-up and its
        // slider live on this lambda's stack and are read right after Popup, so Popup returns only
        // once the pop-up has closed.
        QTimer::singleShot(0, owner, [owner, button, at] {
            TfmDropDown popup(owner);
            popup.setFixedSize(200, 120);
            auto *slider = new QSlider(Qt::Horizontal, &popup);
            slider->setGeometry(10, 10, 180, 30);
            slider->setRange(0, 100);
            auto *ok = new QPushButton(QStringLiteral("OK"), &popup);
            ok->setGeometry(10, 60, 80, 30);
            QObject::connect(ok, &QPushButton::clicked, &popup, &TfmDropDown::Close);
            // The watcher is armed before Popup, so it reports the pop-up once it is on screen.
            ReportNextPopup(QStringLiteral("popup"));
            const int result = popup.Popup(button, at.x(), at.y());
            vgui::Report({QStringLiteral("result"), Num(result), Num(slider->value())});
        });
    });
}

// A plain window of another program, to take the activation away.
VGUI_SCENE(other) {
    auto *w = new QLabel(QStringLiteral("Another program"));
    w->resize(300, 100);
    vgui::ShowAndReport(w, QStringLiteral("other"));
}

// A slider edit and a slider button at the right edge of the screen; a
// slider session reports its events when it ends.
VGUI_SCENE(slider) {
    auto *form = new QWidget;
    form->setWindowTitle(QStringLiteral("Sliders"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Places the form's right side at the screen's right edge, so the slider's pop-up must find
    // room on the screen.
    form->setGeometry(screen.right() - 200, 200, 200, 90);
    auto *edit = new TZuSliderEdit(form);
    edit->setGeometry(120, 20, 76, 24);
    edit->SetMaxValue(100);
    edit->SetValueAdd(QStringLiteral(" %"));
    auto *button = new TZuSliderButton(form);
    button->setGeometry(10, 20, 30, 24);
    button->setText(QStringLiteral("S"));
    button->SetLabelVisible(true);
    // The button's label reads, for a value of 42, "Size 42".
    button->SetOnGetLabel([](TZuSliderButton *b, QString &text) { text = QStringLiteral("Size %1").arg(b->Value()); });
    struct Counts {
        int before = 0, changes = 0, after = 0;
    };
    // The counts are shared by the three edit handlers and live as long as the scene.
    auto *counts = new Counts;
    QObject::connect(edit, &TZuSliderEdit::OnBeforeSlide, edit, [counts] { ++counts->before; });
    QObject::connect(edit, &TZuSliderEdit::OnChange, edit, [counts] { ++counts->changes; });
    // At the end of a slide, reports the numbers of before-slide, change and after-slide events
    // and the final value, for example "slide 1 5 1 73". It then zeroes the counts, so each
    // session reports only its own events.
    QObject::connect(edit, &TZuSliderEdit::OnAfterSlide, edit, [counts, edit] {
        ++counts->after;
        vgui::Report({QStringLiteral("slide"), Num(counts->before), Num(counts->changes), Num(counts->after),
                      Num(edit->Value())});
        *counts = Counts();
    });
    QObject::connect(button, &TZuSliderButton::OnAfterSlide, button, [button] {
        vgui::Report({QStringLiteral("button"), Num(button->Value())});
    });
    // "watch" arms the pop-up reporter, and "where" reports the edit's and the button's positions
    // within the form.
    vgui::OnCommand([edit, button](const QStringList &f) {
        if (f.value(0) == QLatin1String("watch"))
            ReportNextPopup(QStringLiteral("slider"));
        else if (f.value(0) == QLatin1String("where")) {
            ReportGeometry(QStringLiteral("edit"), edit);
            ReportGeometry(QStringLiteral("button"), button);
        }
    });
    vgui::ShowAndReport(form, QStringLiteral("form"));
}

// The program's own fields on one form, in the edition's language.
VGUI_SCENE(gallery) {
    // If the edition fails to start, the scene shows nothing and the program exits with code 1.
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *form = new QWidget;
    form->setWindowTitle(QStringLiteral("Fields"));
    form->resize(460, 330);
    // The edition's start-up mirrors the application for Hebrew.
    const bool hebrew = QApplication::layoutDirection() == Qt::RightToLeft;
    // Each label is placed at x 10, 140 px wide, on the row given by y, with its text in the
    // active language.
    const auto label = [form, hebrew](const char *english, const char *hebrewText, int y) {
        auto *l = new QLabel(QString::fromUtf8(hebrew ? hebrewText : english), form);
        l->setGeometry(10, y, 140, 24);
    };
    label("Spin edit (mm)", "שדה מספר (מ״מ)", 10);
    auto *spin = new TZuSpinEdit(form);
    spin->setGeometry(160, 10, 120, 24);
    spin->SetMeasure(1);
    spin->SetValue(12.5);
    label("Slider spin edit", "שדה עם מחוון", 44);
    auto *jvx = new TJvxSliderSpinEdit(form);
    jvx->setGeometry(160, 44, 120, 30);
    jvx->SetValueAdd(QStringLiteral(" %"));
    jvx->SetGaugeVisible(true);
    jvx->SetValue(65);
    label("Combo box", "רשימה נפתחת", 84);
    auto *combo = new TZuComboBox(form);
    combo->SetStyle(csDropDownList);
    combo->setGeometry(160, 84, 200, 24);
    combo->addItems({QStringLiteral("+Photo books"), QStringLiteral("Hard cover|21 x 28 cm"),
                     QStringLiteral("Soft cover|15 x 21 cm"), QStringLiteral("-"), QStringLiteral("+Calendars"),
                     QStringLiteral("Wall calendar|A3")});
    combo->setCurrentIndex(1);
    label("Font", "גופן", 118);
    auto *font = new TZuFontComboBox(form);
    font->setGeometry(160, 118, 200, 24);
    font->SetUseFonts(true);
    font->SetFontName(QStringLiteral("DejaVu Serif"));
    label("Port (digits)", "פורט (ספרות)", 152);
    auto *filter = new TFilterEdit(form);
    filter->setGeometry(160, 152, 80, 24);
    filter->SetFilter(fltNumeric);
    filter->setText(QStringLiteral("2121"));
    label("Slider edit", "מחוון נפתח", 186);
    auto *slider = new TZuSliderEdit(form);
    slider->setGeometry(160, 186, 90, 24);
    slider->SetMaxValue(255);
    slider->SetValue(128);
    auto *shape = new TXShape(form);
    shape->setGeometry(160, 220, 60, 60);
    shape->SetShape(stRoundRect);
    shape->SetBrushColor(QColor(0x45, 0x7b, 0x9d));
    label("Shape", "צורה", 220);
    // setLayoutDirection alone does not move widgets given fixed geometry, so MirrorControls is
    // what flips their positions.
    if (hebrew) {
        // As the program mirrors its forms placed by hand.
        form->setLayoutDirection(Qt::RightToLeft);
        MirrorControls(form, false);
    }
    // "list" opens the combo's list after the handler returns. A 20 ms poll then reports the
    // list's window as "list" once it is visible.
    vgui::OnCommand([combo](const QStringList &f) {
        if (f.value(0) == QLatin1String("list")) {
            QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
            auto *timer = new QTimer(qApp);
            QObject::connect(timer, &QTimer::timeout, timer, [timer, combo] {
                if (combo->view()->window()->isVisible()) {
                    timer->deleteLater();
                    vgui::ReportWhenShown(combo->view()->window(), QStringLiteral("list"));
                }
            });
            timer->start(20);
        }
    });
    vgui::ShowAndReport(form, QStringLiteral("gallery"));
}

// Runs a file dialog modally once the event loop runs: its form is reported
// as Name when shown, and "result" with its answer when it closes.
template <typename Dialog> void ExecuteAndReport(Dialog *dialog, const QString &name) {
    QTimer::singleShot(0, qApp, [dialog, name] {
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, dialog, name] {
            // Form() is checked on each tick, since it may be null until Execute builds the
            // dialog.
            if (dialog->Form() && dialog->Form()->isVisible()) {
                timer->deleteLater();
                vgui::ReportWhenShown(dialog->Form(), name);
            }
        });
        timer->start(20);
        const bool ok = dialog->Execute();
        vgui::Report({QStringLiteral("result"), Num(ok), dialog->FileName()});
    });
}

// The open dialog on a folder of projects; "state" reports the panel.
VGUI_SCENE(open) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *dialog = new TZuOpenDialog(qApp);
    dialog->SetDefaultExt(QStringLiteral("vbk"));
    dialog->SetFilter(QStringLiteral("Photo books|*.vbk|All files|*.*"));
    // The folder comes from the scene's first argument, which is empty if none was given.
    dialog->SetInitialDir(args.value(0));
    vgui::OnCommand([dialog](const QStringList &f) {
        // "item NAME" searches every visible item view except the one named sidebar. It looks in
        // column 0 under the view's root for a row whose text equals NAME, and reports that row's
        // place within the dialog's window. If nothing matches, it reports zeros, so the test
        // always gets a reply.
        if (f.value(0) == QLatin1String("item") && dialog->FileDialog()) {
            // Where the file's row shows in the file list that is visible.
            for (QAbstractItemView *view : dialog->FileDialog()->findChildren<QAbstractItemView *>()) {
                if (!view->isVisible() || view->objectName() == QLatin1String("sidebar"))
                    continue;
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, root);
                    if (index.data().toString() != f.value(1))
                        continue;
                    const QRect r = view->visualRect(index);
                    const QPoint at = view->viewport()->mapTo(view->window(), r.topLeft());
                    vgui::Report({QStringLiteral("geometry"), QStringLiteral("item"), Num(at.x()), Num(at.y()),
                                  Num(r.width()), Num(r.height())});
                    return;
                }
            }
            vgui::Report({QStringLiteral("geometry"), QStringLiteral("item"), Num(0), Num(0), Num(0), Num(0)});
            return;
        }
        QWidget *panel = dialog->Panel();
        // Any command other than "state", or one sent before the panel exists, gets no reply.
        if (f.value(0) != QLatin1String("state") || !panel)
            return;
        // The panel's controls are found by object name. If any of the three is missing, nothing
        // is reported.
        auto *info = panel->findChild<QLabel *>(QStringLiteral("id106"));
        auto *prev = panel->findChild<QPushButton *>(QStringLiteral("id103"));
        auto *next = panel->findChild<QPushButton *>(QStringLiteral("id104"));
        if (!info || !prev || !next)
            return;
        // Line breaks become '|', so the label text fits on one report line.
        vgui::Report({QStringLiteral("info"), info->text().replace(QLatin1Char('\n'), QLatin1Char('|'))});
        vgui::Report({QStringLiteral("buttons"), Num(prev->isEnabled()), Num(next->isEnabled()),
                      Num(dialog->CurrentPage())});
        ReportGeometry(QStringLiteral("prev"), prev);
        ReportGeometry(QStringLiteral("next"), next);
        vgui::Report({QStringLiteral("temp"), dialog->TempFolder()});
    });
    ExecuteAndReport(dialog, QStringLiteral("open"));
}

// The save dialog on a folder; "buttons" reports the file dialog's visible
// buttons: text, the width each has, the width its text asks for and the
// first and last column of its text's dark pixels.
VGUI_SCENE(save) {
    if (!StartEdition())
        return QCoreApplication::exit(1);
    auto *dialog = new TZuSaveDialog(qApp);
    dialog->SetDefaultExt(QStringLiteral("vbk"));
    dialog->SetFilter(QStringLiteral("Photo books|*.vbk|All files|*.*"));
    dialog->SetInitialDir(args.value(0));
    dialog->SetFileName(args.value(0) + QStringLiteral("/Book.vbk"));
    vgui::OnCommand([dialog](const QStringList &f) {
        if (f.value(0) != QLatin1String("buttons") || !dialog->FileDialog())
            return;
        QStringList line{QStringLiteral("buttons")};
        // Each visible button adds five fields to the single "buttons" line: its text, its width,
        // its size-hint width, and the leftmost and rightmost text columns.
        for (QPushButton *b : dialog->FileDialog()->findChildren<QPushButton *>()) {
            if (!b->isVisible())
                continue;
            // The dark grey pixels of the label (the text; the focus frame
            // is blue), between the frame's rows.
            const QImage shot = b->grab().toImage();
            // left starts past the last column and right before the first, so a button with no
            // dark pixels reports its width and -1.
            int left = shot.width(), right = -1;
            // Scans the middle half of the rows. A pixel counts as text when its grey level is
            // below 100 and its red and blue differ by less than 30, which keeps out bluish
            // pixels.
            for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (const QRgb c = shot.pixel(x, y);
                        qGray(c) < 100 && std::abs(qRed(c) - qBlue(c)) < 30) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            line << b->text() << Num(b->width()) << Num(b->sizeHint().width()) << Num(left)
                 << Num(right);
        }
        vgui::Report(line);
    });
    ExecuteAndReport(dialog, QStringLiteral("save"));
}
