#pragma once
// The demo photo book of the edition in an editor on an off-screen view, for
// tests of what the editor does to spreads and elements: its folders, the
// navigator strip as the editor drives it, the document model's texts and
// small photos to place.

#include "document/editor/tests/demo_texts.h"
#include "document/editor/tests/editor_fixture.h"

#include "core/environment/placeholders.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "document/editor/spread_navigator.h"
#include "document/elements/background_object.h"
#include "document/elements/clipart_object.h"
#include "document/elements/fb_objects.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "document/model/double_page.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace etest {

// The strip as the editor drives it, written down.
class RecordingNavigator : public IFBSpreadNavigator {
public:
    void BeginUpdate() override { ++depth; }
    void EndUpdate(bool, bool) override { --depth; }
    void AddSpread(TFBDoublePage *) override { ++cells; }
    void InsertCell(int Index, TFBDoublePage *, bool) override {
        ++cells;
        calls << QStringLiteral("insert %1").arg(Index);
    }
    void DeleteCell(int Index) override {
        --cells;
        calls << QStringLiteral("delete %1").arg(Index);
    }
    void Clear() override { cells = 0; }
    void MoveThumb(int From, int To, bool Move) override {
        calls << QStringLiteral("move %1 %2 %3").arg(From).arg(To).arg(Move);
    }
    void SelectIndex(int Index, bool) override { selected = Index; }
    void Select(int Index) override { selected = Index; }
    void SelectIndexIfChanged(int Index) override { selected = Index; }
    void RefreshCell(int Index) override { refreshed << Index; }
    void RepaintCell(int Index) override { repainted << Index; }
    void RefreshChanged() override {}
    void UpdateHints() override {}
    int SelectedIndex() const override { return selected; }
    int CellCount() const override { return cells; }

    int depth = 0;
    int cells = 0;
    int selected = -1;
    QStringList calls;
    QList<int> refreshed;
    QList<int> repainted;
};

// The editor with the demo edition's libraries and working folders of the
// test's own; Build makes the book.
class DemoBookTest : public vtest::TempDirTest {
protected:
    void SetUp() override {
        const QString lib = QDir::cleanPath(vtest::DataPath(QStringLiteral("../lib")));
        ASSERT_TRUE(QFileInfo(lib + QStringLiteral("/00/210/cover/classic_linen.data")).isFile())
            << "the demo edition is not built";
        paths_ = VirtualPaths();
        RegisterVirtualPath(QStringLiteral("libroot"), lib, 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("customlng"),
                            vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng")), 0);
        language_ = CurrentLanguage();
        SetCurrentLanguage(QStringLiteral("english"));
        v_ = std::make_unique<EditorView>();
    }
    void TearDown() override {
        v_.reset();
        SetCurrentLanguage(language_);
        // The next test finds the folders as they were (an effect of the
        // demo library would otherwise show in its pictures).
        RestoreVirtualPaths(paths_);
    }
    TFBEdit &E() { return *v_->edit; }

    // Backgrounds, pictures, texts and clip art get their layers.
    static void RegisterElementKinds() {
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        RegisterTextObjectClass();
        RegisterClipartObjectClasses();
    }

    // The demo photo book: cover, first, Middles middle spreads and last.
    void Build(int Middles, int Layout = 0) {
        int pages = 0;
        OpenFormat(E(), 0, 210, pages);
        E().BookFormat.ProjectLayout = static_cast<quint8>(Layout);
        E().StyleIni->WriteString(QStringLiteral("options"), QStringLiteral("projectlayout"), QString::number(Layout));
        E().Navigator = &nav_;
        E().SetProjectDefaults();
        const bool cover = Layout == 0 || Layout == 2;
        if (cover)
            E().AddSpread(0, spCover);
        E().AddSpread(static_cast<int>(E().Spreads.size()), spFirst);
        for (int i = 0; i < Middles; ++i)
            E().AddSpread(static_cast<int>(E().Spreads.size()), spMiddle);
        E().AddSpread(static_cast<int>(E().Spreads.size()), spLast);
        nav_.cells = static_cast<int>(E().Spreads.size());
    }
    TFBDoublePage &S(int i) { return static_cast<TFBDoublePage &>(*E().Spreads[static_cast<size_t>(i)]); }

    // A small photo of four colours, different for every call.
    QString PictureFile(std::mt19937 &rng) {
        QImage img(96 + static_cast<int>(rng() % 64), 72, QImage::Format_RGB32);
        const QRgb c[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(int(rng() % 256), 230, 0)};
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, c[(x * 2 / img.width()) + 2 * (y * 2 / img.height())]);
        const QString f = Path(QStringLiteral("photo%1.jpg").arg(++photos_));
        EXPECT_TRUE(img.save(f, "JPEG", 90));
        return f;
    }

    std::unique_ptr<EditorView> v_;
    RecordingNavigator nav_;
    int photos_ = 0;
    QString language_;
    QList<TVirtualPath> paths_;
};

// The demo book of two middle spreads with a project open, the middle
// spread kMiddle shown; backgrounds, pictures and texts have their layers.
class DemoSpreadTest : public DemoBookTest {
protected:
    static constexpr int kMiddle = 2;
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        RegisterTextObjectClass();
        Build(2);
        E().NoProject = false;
        E().Navigate(kMiddle);
    }
};

// Answers every dialog with Answer (and the radio choice Radio) while it
// lives, and keeps the count and the last request.
class AnsweringHost : public TMessageDialogHost {
public:
    explicit AnsweringHost(int Answer = mrOk) : answer(Answer) { SetMessageDialogHost(this); }
    ~AnsweringHost() override { SetMessageDialogHost(nullptr); }
    AnsweringHost(const AnsweringHost &) = delete;
    AnsweringHost &operator=(const AnsweringHost &) = delete;
    TMessageDialogResult Run(const TMessageDialogRequest &r) override {
        ++shown;
        last = r;
        TMessageDialogResult out;
        out.ModalResult = answer;
        out.RadioIndex = radio;
        return out;
    }
    int answer;
    int radio = 0;
    int shown = 0;
    TMessageDialogRequest last;
};

} // namespace etest
