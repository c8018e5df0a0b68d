// The editor's batch over all page numbers of the demo photo book under the
// real progress window, in the demo installation's environment and language.
// The command "restyle" gives every page number the drawing "circle" as one
// batch; the window is reported as "progress" with its caption and status
// once shown, and held open with "bar <position>" before it is freed until
// the command "close". At the end "done <batches> <undo type> <names>
// <circles>/<page numbers>".

#include "controls/progress/progress_window.h"
#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/util/ini_engine.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/model/double_page.h"
#include "tests/support/gui_driver.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The program's host, with the window held open before it goes.
class HoldingHost : public TProgressWindowHost {
public:
    explicit HoldingHost(TProgressWindowHost *Real) : real_(Real) {}
    void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *Animation,
                            bool CanCancel) override {
        real_->ShowProgressWindow(Caption, Status, Animation, CanCancel);
        ++Shown;
        if (TProgressWindow *w = ProgressWindow) {
            vgui::Report({QStringLiteral("caption"), w->windowTitle(), w->labStatus->text()});
            vgui::ReportWhenShown(w, QStringLiteral("progress"));
        }
    }
    void SetPosition(int Value, int WaitMs) override { real_->SetPosition(Value, WaitMs); }
    bool Cancelled() const override { return real_->Cancelled(); }
    void FreeProgressWindow() override {
        const TProgressWindow *w = ProgressWindow;
        vgui::Report({QStringLiteral("bar"), QString::number(w ? w->Position() : -1)});
        QEventLoop loop;
        Release = &loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        Release = nullptr;
        real_->FreeProgressWindow();
    }
    bool HasProgressWindow() const override { return real_->HasProgressWindow(); }

    int Shown = 0;
    QPointer<QEventLoop> Release;

private:
    TProgressWindowHost *real_;
};

} // namespace

VGUI_SCENE(element_batch) {
    if (!StartEdition())
        return;
    InitFBObjectsUnit();
    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(QStringLiteral("Page numbers"), window);
    TFBEdit *edit = DemoBookEditor(*view, *window, {spCover, spFirst, spMiddle, spMiddle, spMiddle, spLast});
    static HoldingHost holding(ProgressWindowHost());
    HoldingHost *host = &holding;
    SetProgressWindowHost(host);
    for (size_t i = 1; i < edit->Spreads.size(); ++i) {
        auto &spread = static_cast<TFBDoublePage &>(*edit->Spreads[i]);
        for (TFBSinglePage *page : {spread.Left.get(), spread.Right.get()})
            if (page)
                page->AddRecord(std::make_unique<TFBObjectIni>(edit, QString(), otPageNumber, -1, page));
    }
    edit->Navigate(2);

    vgui::OnCommand([edit, host](const QStringList &fields) {
        const QString command = fields.value(0);
        if (command == u"restyle") {
            QTimer::singleShot(0, [edit, host] {
                edit->PageNumberCommand(2, QStringLiteral("circle"), nullptr);
                QList<TFBObjectIni *> numbers;
                edit->CollectObjectInis(numbers, {otPageNumber});
                int circles = 0;
                for (TFBObjectIni *r : numbers)
                    circles += r->ReadString(QStringLiteral("style")) == u"circle";
                const TZuMemIniFile undo(TFBEdit::SnapshotFile(1));
                vgui::Report({QStringLiteral("done"), QString::number(host->Shown),
                              undo.ReadString(QStringLiteral("common"), QStringLiteral("type")),
                              QString::number(undo.ReadString(QStringLiteral("common"), QStringLiteral("data"))
                                                  .split(u';', Qt::SkipEmptyParts)
                                                  .size()),
                              QStringLiteral("%1/%2").arg(circles).arg(numbers.size())});
            });
        } else if (command == u"close" && host->Release) {
            host->Release->quit();
        }
    });
    vgui::ShowAndReport(window, QStringLiteral("page_numbers"));
}
