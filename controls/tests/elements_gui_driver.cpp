// Elements on a real page view: empty text elements at 0, 30 and 90 degrees
// with their placeholder text, frames, hatch and warning icons, and a
// right-to-left rich text at each vertical alignment, in the demo
// installation's environment and language. Commands: "size" fits the spread
// into the view, "copy" puts the first written text on the clipboard,
// "copycontent <file>" copies a rich text's content as the editor's
// command does and writes the element's RTF to the file,
// "paste" pastes into the first element and reports its plain text,
// "warnings" reports every element's warnings.

#include "controls/tests/edition_gui_driver.h"
#include "controls/views/img_view32.h"
#include "core/environment/placeholders.h"
#include "core/startup/environment.h"
#include "core/util/printer_dc.h"
#include "document/editor/fb_edit.h"
#include "document/elements/fb_objects.h"
#include "document/elements/text_object.h"
#include "document/model/object_ini.h"
#include "graphics/richtext/rtf_tools.h"
#include "tests/support/gui_driver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class ScenePage : public TFBObjectPage {
public:
    explicit ScenePage(float offset) : offset_(offset) {}
    ~ScenePage() override {
        while (!records_.empty())
            records_.pop_back();
    }
    QList<TFBObjectIni *> RecordList() const override {
        QList<TFBObjectIni *> out;
        for (const auto &r : records_)
            out << r.get();
        return out;
    }
    void AddRecord(std::unique_ptr<TFBObjectIni> Record) override { records_.push_back(std::move(Record)); }
    std::unique_ptr<TFBObjectIni> ReleaseRecord(TFBObjectIni *Record) override {
        for (auto it = records_.begin(); it != records_.end(); ++it)
            if (it->get() == Record) {
                auto r = std::move(*it);
                records_.erase(it);
                return r;
            }
        return nullptr;
    }
    void RemoveRecord(TFBObjectIni *Record) override { ReleaseRecord(Record).reset(); }
    float GetOffset() const override { return offset_; }
    TFBSpreadPlace GetSpread() const override { return place; }
    TFBSpreadPlace place;
    std::vector<std::unique_ptr<TFBObjectIni>> records_;

private:
    float offset_;
};

class SceneSpread : public TFBSpread {
public:
    SceneSpread() : left(0), right(306) {
        left.place = right.place = TFBSpreadPlace{&left, &right, 2, false, 612};
    }
    TFBSpreadPlace Place() const override { return left.place; }
    ScenePage left, right;
};

} // namespace

VGUI_SCENE(elements) {
    if (!StartEdition())
        return;
    InitFBObjectsUnit();
    static QTemporaryDir home;
    RegisterVirtualPath(QStringLiteral("home"), home.path(), 0);

    QWidget *window = nullptr;
    TImgView32 *view = PageViewWindow(QStringLiteral("Elements"), window);
    TImage32 &image = view->Image();

    auto *edit = new TFBEdit(&image, &image.Layers());
    // The overview's layer observes a record of the editor's: it goes first.
    auto overview = std::make_shared<std::unique_ptr<TFBTextObject>>();
    QObject::connect(window, &QObject::destroyed, [edit, overview] {
        overview->reset();
        delete edit;
    });
    edit->Spreads.push_back(std::make_unique<SceneSpread>());
    edit->CurrentSpread = 0;
    auto *spread = static_cast<SceneSpread *>(edit->Spreads.back().get());
    for (TFBBookPart &p : edit->BookFormat.Parts) {
        p.Width = 306;
        p.Height = 306;
        p.BleedX = 3;
        p.BleedY = 3;
    }
    edit->BookFormat.CenterZone = 10;
    edit->SetProjectOption(QStringLiteral("text_default"), QStringLiteral("DejaVu Sans;20;0;#FF1D3557;1"));
    edit->SetViewExtras(4 | 16);
    edit->LoadSettings();
    edit->PrepareTextEngine(false);

    std::vector<TFBTextObject *> texts;
    const auto add = [&](ScenePage &page, const QString &position) {
        auto record = std::make_unique<TFBObjectIni>(edit, QString(), otText, -1, &page);
        record->WriteValue(QStringLiteral("position"), position);
        TFBObjectIni *r = record.get();
        page.AddRecord(std::move(record));
        auto *t = static_cast<TFBTextObject *>(r->CreateLayer(&edit->LayerImage, 0));
        texts.push_back(t);
        return t;
    };
    // Left page: empty texts at 0, 30 and 90 degrees; the last one over the
    // bleed, so that it carries a warning icon.
    add(spread->left, QStringLiteral("80;70;110;50;0"))->Render();
    add(spread->left, QStringLiteral("110;180;120;40;30"))->Render();
    add(spread->left, QStringLiteral("260;280;90;30;90"))->Render();
    // Right page: a right-to-left rich text at the top, middle and bottom
    // of three boxes of the same size.
    QByteArray rtl;
    SimpleTextToRtf(QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n\u05E9\u05D5\u05E8\u05D4 \u05E9\u05E0\u05D9\u05D9\u05D4"),
                    QStringLiteral("DejaVu Sans"), 22, rtl, true, 2, 0x57351D, 1);
    for (int v = 0; v < 3; ++v) {
        TFBTextObject *t = add(spread->right, QStringLiteral("%1;150;80;120;0").arg(50 + v * 90));
        t->SetRtf(QString::fromLatin1(rtl));
        t->SetVerticalAlignment(static_cast<quint8>(v));
    }
    // A simple text too long for its box: cut, with the severe icon.
    add(spread->right, QStringLiteral("140;270;200;14;0"))
        ->SetText(QStringLiteral("A line\nthat does not fit\nits box"), QStringLiteral("simple"));
    // The overview's picture of an empty text: hatched.
    auto overviewRecord = std::make_unique<TFBObjectIni>(edit, QString(), otText, -1, &spread->right);
    overviewRecord->WriteValue(QStringLiteral("position"), QStringLiteral("240;60;90;40;30"));
    *overview = std::make_unique<TFBTextObject>(edit, 3, overviewRecord.get(), &image.Layers());
    spread->right.AddRecord(std::move(overviewRecord));
    edit->ArrangeLayers(1);

    vgui::OnCommand([edit, texts, &image](const QStringList &fields) {
        const QString command = fields.value(0);
        if (command == u"size") {
            edit->SetWorkspaceSize(40, 40, 306, 612);
            image.Changed();
            vgui::Report({QStringLiteral("sized")});
        } else if (command == u"copy") {
            texts[6]->CopyToClipboard();
            vgui::Report({QStringLiteral("copied")});
        } else if (command == u"copycontent") {
            // The editor's content copy of the first right-to-left text;
            // its RTF goes to the file the test names.
            TFBTextObject *t = texts[3];
            edit->CopyObjectContent(t);
            QFile out(fields.value(1));
            // Closed before the report: the test reads the file on it.
            bool written = out.open(QIODevice::WriteOnly) && out.write(t->Text.toLatin1()) == t->Text.size();
            out.close();
            written = written && out.error() == QFileDevice::NoError;
            vgui::Report({QStringLiteral("contentcopied"), written ? QStringLiteral("1") : QStringLiteral("0")});
        } else if (command == u"paste") {
            TFBTextObject *t = texts.front();
            t->PasteFromClipboard();
            QString plain;
            RtfToPlainText(t->Text.toLatin1(), false, plain);
            image.Changed();
            vgui::Report({QStringLiteral("pasted"), t->TextType, plain.simplified()});
        } else if (command == u"warnings") {
            QStringList out{QStringLiteral("warnings")};
            for (TFBTextObject *t : texts)
                out << QString::number(t->Ini->Warnings);
            vgui::Report(out);
        }
        (void)edit;
    });
    vgui::ShowAndReport(window, QStringLiteral("elements"));
}
