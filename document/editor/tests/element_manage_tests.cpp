// Element management on the demo photo book: the element clipboard (new
// ids, own files, the 5 mm cascade, files that outlive their element,
// clipboard files that name no safe file), cut and delete as undo steps,
// all page numbers deleted together, the z-order rules, the lock bits and
// the clearing of the clipboard folder.

#include "document/editor/tests/demo_book.h"

#include "core/environment/placeholders.h"
#include "core/i18n/message_dlg.h"
#include "core/util/ini_engine.h"
#include "core/util/progress_window.h"
#include "document/elements/tests/drawn_fixture.h"
#include "document/model/clipboard_manager.h"
#include "document/model/double_page.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

using etest::AnsweringHost;

// The caption and status the batch shows.
class ProgressTexts : public TProgressWindowHost {
public:
    // The constructor registers this object as the progress host and the destructor unregisters
    // it, so the editor's batch reports reach caption and status only while a test holds one.
    ProgressTexts() { SetProgressWindowHost(this); }
    ~ProgressTexts() override { SetProgressWindowHost(nullptr); }
    // Each call overwrites both texts, so a test sees only the last caption and status the batch
    // showed.
    void ShowProgressWindow(const QString &Caption, const QString &Status, const QImage *, bool) override {
        caption = Caption;
        status = Status;
    }
    void SetPosition(int, int) override {}
    // Answering false keeps any batch from stopping midway.
    bool Cancelled() const override { return false; }
    void FreeProgressWindow() override {}
    bool HasProgressWindow() const override { return false; }
    QString caption, status;
};

// An editor that shows another's project, as a preview does.
class SharingEdit : public TFBEdit {
public:
    // SharesWorkFolder is set before the test calls Clear. The clear test relies on it to show
    // that such an editor leaves the clipboard folder as it is.
    explicit SharingEdit(TImage32 *View) : TFBEdit(View, &View->Layers()) { SharesWorkFolder = true; }
};

// The drawing is one text node with the id "pno" holding "1". SetUp stores it as the single
// "default" entry of the common page number library.
QByteArray NumberDrawing() {
    return "<?xml version=\"1.0\"?><svg width=\"60\" height=\"40\"><style>.n{font-family:'DejaVu Sans';"
           "font-size:12;fill:#000000;}</style><text id=\"pno\" class=\"n\" x=\"0\" y=\"0\">1</text></svg>";
}

// The files of a folder by name with their bytes.
std::map<QString, QByteArray> FilesOf(const QString &Folder) {
    // Keys are paths relative to Folder, so files in sub-folders appear as "sub/left.over".
    // Comparing two maps catches files that were added, removed or changed.
    std::map<QString, QByteArray> out;
    QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        out[QDir(Folder).relativeFilePath(fi.filePath())] = vtest::ReadFileBytes(fi.filePath());
    }
    return out;
}

class ElementManage : public vtest::TempDirTest {
protected:
    void SetUp() override {
        // libroot points read-only (flag 0) at the source tree's lib. The user, temp and common
        // folders are created on demand with vpCreate under the test's temporary folder. The
        // clipboard folder lives below wtmp.
        RegisterVirtualPath(QStringLiteral("libroot"), vtest::SourcePath(QStringLiteral("edition/lib")), 0);
        RegisterVirtualPath(QStringLiteral("_libroot"), Path(QStringLiteral("user/lib")), vpCreate);
        RegisterVirtualPath(QStringLiteral("_tmp"), Path(QStringLiteral("user/tmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("wtmp"), Path(QStringLiteral("wtmp")), vpCreate);
        RegisterVirtualPath(QStringLiteral("common"), Path(QStringLiteral("common")), vpCreate);
        RegisterVirtualPath(QStringLiteral("customlng"),
                            vtest::SourcePath(QStringLiteral("edition/program/volumbra.VLB-DEMO.lng")), 0);
        // The library is written before the editor view is created. Its one entry holds the
        // drawing from NumberDrawing.
        drawntest::WriteClipLibrary(Path(QStringLiteral("common/pagenumber.lib")), {{"default", NumberDrawing()}});
        // The current language is saved and English is set, so the dialog and progress texts
        // compared below are the English ones. TearDown restores the saved language after the view
        // is gone.
        language_ = CurrentLanguage();
        SetCurrentLanguage(QStringLiteral("english"));
        texts_.emplace();
        v_ = std::make_unique<etest::EditorView>();
    }
    void TearDown() override {
        // Teardown runs in reverse order of SetUp: the view first, then the texts, then the
        // language and path registrations.
        v_.reset();
        texts_.reset();
        SetCurrentLanguage(language_);
        RegisterVirtualPath(QStringLiteral("common"), QString(), 0);
        RegisterVirtualPath(QStringLiteral("home"), QStringLiteral("{home}"), 0);
    }
    TFBEdit &E() { return *v_->edit; }
    // The static_cast assumes every spread Build adds is a double page. The index is not
    // range-checked.
    TFBDoublePage &S(int i) { return static_cast<TFBDoublePage &>(*E().Spreads[static_cast<size_t>(i)]); }

    // The demo photo book: cover, first, Middles middle spreads and last.
    void Build(int Middles) {
        // Spreads come out as cover 0, first 1, middles 2 to Middles+1, then last. Build(1) gives
        // four spreads, and index 2 is the only middle one. The navigator is attached before the
        // spreads are added, and its cell count is set to the final spread count.
        int pages = 0;
        etest::OpenFormat(E(), 0, 210, pages);
        E().Navigator = &strip_;
        E().SetProjectDefaults();
        E().AddSpread(0, spCover);
        E().AddSpread(1, spFirst);
        for (int i = 0; i < Middles; ++i)
            E().AddSpread(static_cast<int>(E().Spreads.size()), spMiddle);
        E().AddSpread(static_cast<int>(E().Spreads.size()), spLast);
        strip_.cells = static_cast<int>(E().Spreads.size());
    }

    // A drawn element with two files of its own at (X, Y) on the page.
    TFBObjectIni &AddClipart(TFBObjectPage &Page, float X, float Y, int Index) {
        // The record gets an empty id. The Id read back from it afterwards names its data entry
        // and both of its files.
        auto r = std::make_unique<TFBObjectIni>(&E(), QString(), otClipart, -1, &Page);
        TFBObjectIni &ref = *r;
        ref.WriteValue(objectkeys::Index, Index);
        // The element is 40 by 30 at (X, Y), with a last value of 0. The clipboard test reads this
        // same string back with three decimals.
        ref.WriteValue(objectkeys::Position, PositionToStr(X, Y, 40, 30, 0));
        // Data points at {home} plus the id. This gives the element two files in the home folder,
        // id.clp and id.e1.clp, so HomeFilesOf returns two entries.
        ref.WriteValue(objectkeys::Data, QStringLiteral("{home}\\") + ref.Id);
        const QString home = ElementHomeFolder();
        vtest::WriteFileBytes(home + u'/' + ref.Id + QStringLiteral(".clp"), "drawing of " + ref.Id.toLatin1());
        vtest::WriteFileBytes(home + u'/' + ref.Id + QStringLiteral(".e1.clp"), QByteArray(64, 'e'));
        // Ownership moves to the page. The returned reference stays valid while the page keeps the
        // record.
        Page.AddRecord(std::move(r));
        return ref;
    }
    TFBObjectIni *Find(const QString &Id) {
        TFBObjectIni *r = nullptr;
        // FindObjectIni fills r only when it finds the id. Otherwise nullptr comes back.
        return E().FindObjectIni(Id, r) ? r : nullptr;
    }
    TFBLayoutObject *LayerOf(const QString &Id) {
        TFBObjectIni *r = Find(Id);
        // This returns nullptr both for an unknown id and for a record without a layout object.
        return r ? r->Layer.get() : nullptr;
    }
    QList<TFBObjectIni *> Clipart() {
        QList<TFBObjectIni *> out;
        E().CollectObjectInis(out, {otClipart});
        return out;
    }
    // The element files of {home} of Id, by extension.
    std::map<QString, QByteArray> HomeFilesOf(const QString &Id) {
        std::map<QString, QByteArray> out;
        for (const QString &f : ElementFiles(ElementHomeFolder(), Id))
            out[QFileInfo(f).fileName().mid(Id.size())] = vtest::ReadFileBytes(f);
        return out;
    }
    QString UndoKindAndData() {
        // Snapshot 1 is the newest undo step. The tests expect "0|2" for a step over spread 2,
        // "9|ids" for a delete and "2|id" for a state change.
        const TZuMemIniFile f(TFBEdit::SnapshotFile(1));
        return f.ReadString(QStringLiteral("common"), QStringLiteral("type")) + u'|' +
               f.ReadString(QStringLiteral("common"), QStringLiteral("data"));
    }

    std::unique_ptr<etest::EditorView> v_;
    etest::RecordingNavigator strip_;
    std::optional<etest::DemoTexts> texts_;
    QString language_;
};

} // namespace

TEST_F(ElementManage, ClipboardFolderIsRegisteredUnderTheWorkingFolder) {
    // Fixture setup alone is enough for the folder to exist below wtmp.
    EXPECT_EQ(TFBClipboardManager::Folder(), Path(QStringLiteral("wtmp/clipboard")));
    EXPECT_TRUE(QFileInfo(TFBClipboardManager::Folder()).isDir());
}

// Three pastes of one copy: new ids, files of their own under those ids,
// each 5 mm further where an earlier copy lies; the clipboard file as
// Python's configparser reads it.
TEST_F(ElementManage, CopyThenPasteGivesNewIdsOwnFilesAndTheCascade) {
    // The test is skipped where python3 is not installed.
    VTEST_REQUIRE_TOOL("python3");
    Build(2);
    TFBObjectIni &a = AddClipart(*S(2).Left, 60.5f, 80.25f, 20);
    const QString id = a.Id;
    E().Navigate(2);
    ASSERT_TRUE(a.Layer);
    const std::map<QString, QByteArray> files = HomeFilesOf(id);
    ASSERT_EQ(files.size(), 2u);

    // The copy writes id.clipboard into the clipboard folder, along with the element's files under
    // their own names.
    E().CopyObject(a.Layer.get());
    const QString clip = TFBClipboardManager::Folder() + u'/' + id + QStringLiteral(".clipboard");
    // strict=True makes configparser fail on duplicate sections or keys. interpolation=None keeps
    // '%' from being special. Expected: two sections, "common" with version 3 and template
    // clipboard, then ";prefix;id". The position is written with three decimals, so 60.5 becomes
    // 60.500.
    const vtest::ToolResult r = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import configparser,sys\n"
                        "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
                        "c.read(sys.argv[1],encoding='utf-8')\n"
                        "s=c.sections()\n"
                        "print(len(s),s[0],c['common']['version'],c['common']['template'],s[1])\n"
                        "print(c[s[1]]['position'])\n"),
         clip});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("2 common 3 clipboard ;%1;%2\n60.500;80.250;40.000;30.000;0.000\n").arg(a.Prefix(), id));
    // Every file of the element must sit in the clipboard folder under the same name, byte for
    // byte.
    for (const auto &[ext, bytes] : files)
        EXPECT_EQ(vtest::ReadFileBytes(TFBClipboardManager::Folder() + u'/' + id + ext), bytes) << ext.toStdString();

    QStringList ids{id};
    // Each paste lands where an earlier copy lies, so paste n sits 5n mm further on. X goes 65.5,
    // 70.5, 75.5, and Y goes 85.25, 90.25, 95.25.
    for (int n = 1; n <= 3; ++n) {
        E().PasteObject(true);
        ASSERT_TRUE(E().Selected && E().Selected->Ini) << n;
        TFBObjectIni &p = *E().Selected->Ini;
        EXPECT_FALSE(ids.contains(p.Id)) << n;
        ids << p.Id;
        EXPECT_EQ(p.Page, S(2).Left.get());
        const TFBPosition pos = p.GetPosition();
        EXPECT_FLOAT_EQ(pos.X, 60.5f + 5 * n);
        EXPECT_FLOAT_EQ(pos.Y, 80.25f + 5 * n);
        // Data is rewritten to the new id, so each copy owns its own files rather than sharing the
        // source's.
        EXPECT_EQ(p.ReadString(objectkeys::Data), QStringLiteral("{home}\\") + p.Id);
        EXPECT_EQ(HomeFilesOf(p.Id), files) << n;
        // On top of the elements of the spread.
        EXPECT_GT(p.Layer->Index(), a.Layer->Index());
        // Every paste records a step over spread 2. An ActionLevel of 0 afterwards shows every
        // action that began also ended.
        EXPECT_EQ(UndoKindAndData(), QStringLiteral("0|2"));
    }
    EXPECT_EQ(Clipart().size(), 4);
    EXPECT_EQ(E().ActionLevel(), 0);

    // One step takes the last paste back, with its files.
    const QString last = ids.last();
    // A single Undo removes only the third paste and its files. The source and the first two
    // copies stay.
    E().Undo();
    EXPECT_EQ(Find(last), nullptr);
    EXPECT_TRUE(HomeFilesOf(last).empty());
    EXPECT_EQ(Clipart().size(), 3);
}

TEST_F(ElementManage, TwoCopiedElementsPasteAsTwoNewOnes) {
    Build(1);
    // a sits at x 50 and b at x 90, both on the left page of the only middle spread.
    TFBObjectIni &a = AddClipart(*S(2).Left, 50, 50, 20);
    TFBObjectIni &b = AddClipart(*S(2).Left, 90, 120, 21);
    E().Navigate(2);
    TFBClipboardManager &clip = *E().ClipboardManager;
    clip.Clear();
    clip.Copy(a);
    clip.Copy(b);
    // Paste returns the element made last. b's copy lands at 90 + 5 = 95 because b still lies at
    // 90, which shows copies are pasted in the order they were copied.
    TFBObjectIni *last = clip.Paste();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetPosition().X, 95.0f) << "the copy of the last file comes last";
    const QList<TFBObjectIni *> all = Clipart();
    ASSERT_EQ(all.size(), 4);
    for (TFBObjectIni *r : all) {
        EXPECT_EQ(HomeFilesOf(r->Id).size(), 2u) << r->Id.toStdString();
        EXPECT_TRUE(r->Layer) << "pasted elements show on the current spread";
    }
    // After Clear, Paste returns nullptr and adds no element, so the count stays at four.
    clip.Clear();
    EXPECT_TRUE(clip.IsEmpty());
    EXPECT_EQ(clip.Paste(), nullptr);
    EXPECT_EQ(Clipart().size(), 4);
}

// Cut: one undo step (the spread) that brings the element and its files
// back; the clipboard keeps the files after the element went.
TEST_F(ElementManage, CutIsCopyAndDeleteAsOneUndoStep) {
    Build(1);
    TFBObjectIni &a = AddClipart(*S(2).Right, 70, 90, 20);
    const QString id = a.Id;
    E().Navigate(2);
    const std::map<QString, QByteArray> files = HomeFilesOf(id);
    // CutObject(nullptr) acts on the selected element, so the selection must be set first. The cut
    // clears it again.
    E().SetSelectedObject(a.Layer.get());

    E().CutObject(nullptr);
    EXPECT_EQ(Find(id), nullptr);
    EXPECT_EQ(E().Selected, nullptr);
    // The element's own files leave the home folder, while the copies the cut put in the clipboard
    // folder remain.
    EXPECT_TRUE(HomeFilesOf(id).empty()) << "a record deletes its files when it goes";
    EXPECT_EQ(UndoKindAndData(), QStringLiteral("0|2"));
    EXPECT_EQ(E().ActionLevel(), 0);
    // Undo of the spread step brings back the same id with identical files.
    E().Undo();
    ASSERT_NE(Find(id), nullptr);
    EXPECT_EQ(HomeFilesOf(id), files);

    // Cut again, then paste: the files come from the clipboard.
    E().CutObject(LayerOf(id));
    ASSERT_EQ(Find(id), nullptr);
    // The paste gets a fresh id even though the old id is free. X stays 70 because nothing lies
    // there any more, so no 5 mm shift applies.
    E().PasteObject(false);
    const QList<TFBObjectIni *> all = Clipart();
    ASSERT_EQ(all.size(), 1);
    EXPECT_NE(all[0]->Id, id);
    EXPECT_EQ(HomeFilesOf(all[0]->Id), files);
    EXPECT_EQ(all[0]->GetPosition().X, 70.0f) << "nothing lies on the spot any more";
}

TEST_F(ElementManage, PasteAfterTheSourceWasDeletedStillHasItsFiles) {
    Build(1);
    TFBObjectIni &a = AddClipart(*S(2).Left, 40, 40, 20);
    const QString id = a.Id;
    E().Navigate(2);
    const std::map<QString, QByteArray> files = HomeFilesOf(id);
    E().CopyObject(a.Layer.get());
    // The host answers Yes to any dialog and counts the ones shown. A false first argument deletes
    // without asking, so none is shown.
    AnsweringHost host(mrYes);
    E().DeleteObject(false, LayerOf(id));
    EXPECT_EQ(host.shown, 0);
    EXPECT_EQ(Find(id), nullptr);
    // A delete is undo type 9 with the deleted id as its data.
    EXPECT_EQ(UndoKindAndData(), QStringLiteral("9|") + id);
    // The source's files are already gone, so the pasted copy's two files can only come from the
    // clipboard folder.
    E().PasteObject(true);
    ASSERT_TRUE(E().Selected);
    EXPECT_EQ(HomeFilesOf(E().Selected->Ini->Id), files);
}

TEST_F(ElementManage, DeleteAsksAndOnlyYesDeletes) {
    Build(1);
    TFBObjectIni &a = AddClipart(*S(2).Left, 40, 40, 20);
    const QString id = a.Id;
    E().Navigate(2);
    // The host starts with Yes and is switched to No before the first delete. With true as the
    // first argument a Yes/No confirmation appears, and No keeps the element.
    AnsweringHost host(mrYes);
    host.answer = mrNo;
    E().DeleteObject(true, a.Layer.get());
    ASSERT_EQ(host.shown, 1);
    EXPECT_EQ(host.last.Msg, QStringLiteral("Delete the selected element?"));
    EXPECT_EQ(host.last.DlgType, int(mtConfirmation));
    EXPECT_EQ(host.last.Buttons, MsgButtons({mbYes, mbNo}));
    EXPECT_NE(Find(id), nullptr);
    // Refusing writes no snapshot at all.
    EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(1))) << "no step without a change";
    host.answer = mrYes;
    E().DeleteObject(true, LayerOf(id));
    EXPECT_EQ(Find(id), nullptr);
}

// One page number deleted: every page number goes in one batch and one
// undo step, and comes back with the shared drawing.
TEST_F(ElementManage, DeletingAPageNumberDeletesAllAsOneUndoStep) {
    Build(2);
    // A page number goes on each page of every spread except the cover, skipping pages a spread
    // lacks. Build(2) yields at least four of them.
    for (int i = 1; i < static_cast<int>(E().Spreads.size()); ++i)
        for (TFBSinglePage *page : {S(i).Left.get(), S(i).Right.get()})
            if (page)
                page->AddRecord(std::make_unique<TFBObjectIni>(&E(), QString(), otPageNumber, -1, page));
    TFBObjectIni &other = AddClipart(*S(2).Left, 40, 40, 20);
    E().Navigate(2);
    QList<TFBObjectIni *> numbers;
    E().CollectObjectInis(numbers, {otPageNumber});
    ASSERT_GE(numbers.size(), 4);
    QString ids;
    // The names come back ';'-separated with one trailing character that chop removes. The result
    // must equal the data of the delete step.
    E().CollectObjectNames(otPageNumber, ids);
    ids.chop(1);
    // Page numbers keep their files under "pagenumber" in the home folder, not under their own
    // ids.
    const std::map<QString, QByteArray> shared = HomeFilesOf(QStringLiteral("pagenumber"));
    ASSERT_FALSE(shared.empty()) << "page numbers share one drawing";
    TFBObjectIni *shown = nullptr;
    // The loop keeps the last page number that has a layer, that is, one on spread 2, the spread
    // shown.
    for (TFBObjectIni *n : numbers)
        if (n->Layer)
            shown = n;
    ASSERT_NE(shown, nullptr);

    // The progress host must be alive during the delete to catch the batch's caption and status.
    ProgressTexts progress;
    // Deleting one shown page number removes all of them and their shared files, but not the
    // clipart. Busy state and action level return to idle and 0.
    E().DeleteObject(false, shown->Layer.get());
    numbers.clear();
    EXPECT_FALSE(E().CollectObjectInis(numbers, {otPageNumber}));
    EXPECT_TRUE(HomeFilesOf(QStringLiteral("pagenumber")).empty());
    EXPECT_NE(Find(other.Id), nullptr);
    EXPECT_EQ(progress.caption, QStringLiteral("Deleting elements"));
    EXPECT_EQ(progress.status, QStringLiteral("The elements are deleted..."));
    EXPECT_EQ(UndoKindAndData(), QStringLiteral("9|") + ids);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().BusyState(), bsIdle);

    // Undo brings back every page number and the shared drawing. The ids are compared sorted
    // because their order may differ.
    E().Undo();
    QString back;
    E().CollectObjectNames(otPageNumber, back);
    back.chop(1);
    QStringList a = back.split(u';'), b = ids.split(u';');
    a.sort();
    b.sort();
    EXPECT_EQ(a, b);
    EXPECT_EQ(HomeFilesOf(QStringLiteral("pagenumber")), shared);
}

// A page number is pasted with the shared drawing, not files of its id.
TEST_F(ElementManage, PageNumberPastesWithTheSharedFiles) {
    Build(1);
    // The only page number sits on the left page of spread 2, so cutting it removes the shared
    // files too.
    S(2).Left->AddRecord(std::make_unique<TFBObjectIni>(&E(), QString(), otPageNumber, -1, S(2).Left.get()));
    E().Navigate(2);
    QList<TFBObjectIni *> numbers;
    E().CollectObjectInis(numbers, {otPageNumber});
    ASSERT_EQ(numbers.size(), 1);
    const std::map<QString, QByteArray> shared = HomeFilesOf(QStringLiteral("pagenumber"));
    ASSERT_FALSE(shared.empty());
    E().CutObject(numbers[0]->Layer.get());
    EXPECT_TRUE(HomeFilesOf(QStringLiteral("pagenumber")).empty());
    // The pasted number's data names the shared "pagenumber" files, which are restored under that
    // name. No files appear under its new id.
    E().PasteObject(false);
    numbers.clear();
    E().CollectObjectInis(numbers, {otPageNumber});
    ASSERT_EQ(numbers.size(), 1);
    EXPECT_EQ(numbers[0]->ReadString(objectkeys::Data), QStringLiteral("{home}\\pagenumber"));
    EXPECT_EQ(HomeFilesOf(QStringLiteral("pagenumber")), shared);
    EXPECT_TRUE(HomeFilesOf(numbers[0]->Id).empty());
}

// The z-order between the background and the element that may not be
// arranged (the top separator); each case undone again.
TEST_F(ElementManage, ArrangeWithinTheSeparators) {
    Build(1);
    TFBSinglePage &page = *S(2).Left;
    // A, B, C and N are placed at x 30, 50, 70 and 90 with indexes 40 to 43. N becomes the element
    // that may not be arranged.
    const QStringList names{"A", "B", "C", "N"};
    std::map<QString, QString> nameOf;
    QStringList idOf;
    for (int i = 0; i < names.size(); ++i) {
        const QString id = AddClipart(page, 30 + 20 * i, 60, 40 + i).Id;
        nameOf[id] = names[i];
        idOf << id;
    }
    E().Navigate(2);
    // The order is read from layer 0 upward: 'b' for a background, '?' for any other unnamed
    // record, else the name's letter. Layers that are not layout objects or have no record are
    // skipped.
    const auto order = [&] {
        QString out;
        TLayerCollection &l = *E().LayerCollection();
        for (int i = 0; i < l.Count(); ++i)
            if (auto *e = dynamic_cast<TFBLayoutObject *>(l.Items(i)); e && e->Ini) {
                const auto it = nameOf.find(e->Ini->Id);
                out += it == nameOf.end() ? (e->Ini->ObjectType == otBackground ? u'b' : u'?') : it->second.at(0);
            }
        return out;
    };
    // N gets the losNoArrange bit and the layers are arranged. This runs again after each Undo, so
    // every case starts from the same state as start.
    const auto prepare = [&] {
        TFBLayoutObject *n = LayerOf(idOf[3]);
        ASSERT_TRUE(n);
        n->SetStates(n->States | StateBit(losNoArrange));
        E().ArrangeLayers(1);
    };
    prepare();
    const QString start = order();
    ASSERT_TRUE(start.endsWith(QLatin1String("ABCN"))) << start.toStdString();
    ASSERT_TRUE(start.startsWith(u'b')) << start.toStdString();
    // bg is everything before the last four letters: the background layers below the arranged
    // elements.
    const QString bg = start.left(start.size() - 4);

    struct Case {
        const char *element;
        int order;
        const char *expected;
    };
    // Order 0 moves an element to the front but below N. 1 moves it to the back but above the
    // background. 2 moves it one step up and 3 one step down. For example, C with order 1 turns
    // ABCN into CABN, and A with order 3 is already lowest and stays.
    const Case cases[] = {
        {"A", 0, "BCAN"}, {"B", 0, "ACBN"}, {"C", 0, "ABCN"}, // up to the separator, not over N
        {"C", 1, "CABN"}, {"A", 1, "ABCN"},                   // down to the background
        {"A", 2, "BACN"}, {"C", 2, "ABCN"},                   // one forward, the top one stays
        {"C", 3, "ACBN"}, {"A", 3, "ABCN"},                   // one backward, over the background
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.element) + " order " + std::to_string(c.order));
        const QString id = idOf[names.indexOf(QLatin1String(c.element))];
        E().ArrangeObject(c.order, LayerOf(id));
        EXPECT_EQ(order(), bg + QLatin1String(c.expected));
        EXPECT_EQ(UndoKindAndData(), QStringLiteral("0|2"));
        // The records hold the new order.
        TFBLayoutObject *moved = LayerOf(id);
        ASSERT_TRUE(moved);
        // After the move, the record's index key equals the layer's index.
        EXPECT_EQ(moved->Ini->ReadInteger(objectkeys::Index, -1), moved->Index());
        E().Undo();
        prepare();
        EXPECT_EQ(order(), start);
    }
    // The background is never arranged.
    TFBLayoutObject *background = nullptr;
    for (TFBObjectIni *r : page.RecordList())
        if (r->ObjectType == otBackground)
            background = r->Layer.get();
    ASSERT_TRUE(background);
    // The snapshot is removed first, so its absence afterwards proves that arranging the
    // background recorded no step.
    QFile::remove(TFBEdit::SnapshotFile(1));
    E().ArrangeObject(0, background);
    EXPECT_EQ(order(), start);
    EXPECT_FALSE(QFileInfo::exists(TFBEdit::SnapshotFile(1)));
}

// Lock and fixed aspect ratio set and clear their bits, the record keeps
// them, and undo gives the old bits back.
TEST_F(ElementManage, LockAndAspectRatioBitsAndUndo) {
    Build(1);
    TFBObjectIni &a = AddClipart(*S(2).Left, 40, 40, 20);
    const QString id = a.Id;
    E().Navigate(2);
    struct Case {
        // Both setters take a flag and a layer, and a null layer means the selected element.
        // stateKey is the value whose bits must appear in the record's "state" integer: 3 for the
        // lock and 4 for the aspect ratio.
        void (TFBEdit::*set)(bool, TFBLayoutObject *);
        TFBLayoutObjectStates bits;
        int stateKey;
    };
    const Case cases[] = {
        {&TFBEdit::SetObjectLocked, TFBLayoutObjectStates(StateBit(losFixedPosition) | StateBit(losFixedSize)), 3},
        {&TFBEdit::SetFixedAspectRatio, StateBit(losFixedAspectRatio), 4},
    };
    for (const Case &c : cases) {
        TFBLayoutObject *e = LayerOf(id);
        ASSERT_TRUE(e);
        const TFBLayoutObjectStates before = e->States;
        // The bits under test must be clear before each case.
        ASSERT_EQ(before & c.bits, 0);
        E().SetSelectedObject(e);
        (E().*c.set)(true, nullptr);
        EXPECT_EQ(e->States, before | c.bits);
        EXPECT_EQ(e->Ini->ReadInteger(QStringLiteral("state"), 0) & c.stateKey, c.stateKey);
        EXPECT_EQ(UndoKindAndData(), QStringLiteral("2|") + id);
        // Undo clears the bits again. The layer is fetched anew after it.
        E().Undo();
        e = LayerOf(id);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->States & c.bits, 0);
        (E().*c.set)(true, e);
        (E().*c.set)(false, e);
        EXPECT_EQ(e->States & c.bits, 0);
        EXPECT_EQ(e->Ini->ReadInteger(QStringLiteral("state"), 0) & c.stateKey, 0);
        EXPECT_EQ(E().ActionLevel(), 0);
    }
}

TEST_F(ElementManage, HasObjectsOfType) {
    Build(1);
    EXPECT_FALSE(E().HasObjectsOfType(otClipart));
    EXPECT_FALSE(E().HasObjectsOfType(otPageNumber));
    // Spread 3 is the last spread and is not shown, yet its clipart counts.
    AddClipart(*S(3).Right, 40, 40, 20);
    EXPECT_TRUE(E().HasObjectsOfType(otClipart)) << "on any spread, not only the shown one";
    EXPECT_FALSE(E().HasObjectsOfType(otImage));
}

// Clipboard files that name unsafe ids or files paste nothing unsafe:
// files are matched by their exact base name and nothing lands outside {home}.
TEST_F(ElementManage, HostileClipboardFilesPasteNothingUnsafe) {
    Build(1);
    E().Navigate(2);
    const QString folder = TFBClipboardManager::Folder();
    const QString home = ElementHomeFolder();
    // The clipboard folder holds abc.clp plus two files whose names start with "abc", and a file
    // lies one level up in wtmp. Only the ";clp;abc" case may paste, and it may copy abc.clp
    // alone.
    vtest::WriteFileBytes(folder + QStringLiteral("/abc.clp"), "abc");
    vtest::WriteFileBytes(folder + QStringLiteral("/abcd.clp"), "abcd");
    vtest::WriteFileBytes(folder + QStringLiteral("/abc_01.clp"), "copy");
    vtest::WriteFileBytes(Path(QStringLiteral("wtmp/evil.clp")), "outside");
    struct Case {
        const char *section;
        const char *data;
        int pasted;      // elements added
        int copiedFiles; // files of the new id in {home}
    };
    const Case cases[] = {
        {";clp;../evil", "{home}\\..\\evil", 0, 0},
        {";clp;abc*", "{home}\\abc*", 0, 0},
        {";clp;..", "{home}\\..", 0, 0},
        {";xyz;abc", "{home}\\abc", 0, 0},           // no such kind
        {";pno;abc", "{home}\\..\\..\\a b", 0, 0},   // a shared name that is no file name
        {";clp;abc", "{home}\\abc", 1, 1},           // abc.clp only, not abcd or abc_01
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        const std::map<QString, QByteArray> homeBefore = FilesOf(home);
        const std::map<QString, QByteArray> wtmpBefore = FilesOf(Path(QStringLiteral("wtmp")));
        // All records are counted before each paste, so the difference is the number of elements
        // the paste added.
        const int before = static_cast<int>(E().AllRecords().size());
        const QString file = folder + QStringLiteral("/hostile.clipboard");
        // The clipboard file is written with CRLF line ends. Assigning Files directly makes Paste
        // read only this file.
        vtest::WriteFileBytes(file, QByteArray("[common]\r\nversion=3\r\ntemplate=clipboard\r\n[") + c.section +
                                        "]\r\nposition=50;50;20;20;0\r\ndata=" + c.data + "\r\n");
        TFBClipboardManager &clip = *E().ClipboardManager;
        clip.Files = QStringList{file};
        TFBObjectIni *r = clip.Paste();
        EXPECT_EQ(static_cast<int>(E().AllRecords().size()) - before, c.pasted);
        EXPECT_EQ(r != nullptr, c.pasted > 0);
        // Only home files that were not there before this case count as copied.
        std::map<QString, QByteArray> added;
        for (const auto &[name, bytes] : FilesOf(home))
            if (!homeBefore.count(name))
                added[name] = bytes;
        EXPECT_EQ(static_cast<int>(added.size()), c.copiedFiles);
        if (r) {
            ASSERT_EQ(added.count(r->Id + QStringLiteral(".clp")), 1u);
            EXPECT_EQ(added[r->Id + QStringLiteral(".clp")], QByteArray("abc"));
            // Removing the pasted record keeps the next case's record count comparable.
            r->Page->RemoveRecord(r);
        }
        // Nothing written beside the working folders either.
        std::map<QString, QByteArray> wtmpAfter = FilesOf(Path(QStringLiteral("wtmp")));
        // The clipboard file the test itself wrote is left out of both wtmp maps. Any other change
        // under wtmp fails the case.
        wtmpAfter.erase(QDir(Path(QStringLiteral("wtmp"))).relativeFilePath(file));
        std::map<QString, QByteArray> wtmpWas = wtmpBefore;
        wtmpWas.erase(QDir(Path(QStringLiteral("wtmp"))).relativeFilePath(file));
        EXPECT_EQ(wtmpAfter, wtmpWas);
    }
}

// Clear empties the clipboard folder (sub-folders too) unless the editor
// shares another's folders; the project's Clear clears the clipboard.
TEST_F(ElementManage, ClearEmptiesTheFolderAndTheProjectClearCallsIt) {
    Build(1);
    TFBObjectIni &a = AddClipart(*S(2).Left, 40, 40, 20);
    E().Navigate(2);
    // The copy writes id.clipboard and the element's two files. With sub/left.over added, that
    // makes the four files asserted.
    E().CopyObject(a.Layer.get());
    const QString folder = TFBClipboardManager::Folder();
    vtest::WriteFileBytes(folder + QStringLiteral("/sub/left.over"), "x");
    ASSERT_EQ(FilesOf(folder).size(), 4u);

    {
        // A preview's end leaves the shared clipboard alone.
        TImage32 image;
        image.SetViewportSize(QSize(200, 150));
        auto preview = std::make_unique<SharingEdit>(&image);
        preview->Clear();
        preview.reset();
    }
    EXPECT_EQ(FilesOf(folder).size(), 4u);
    EXPECT_FALSE(E().ClipboardManager->IsEmpty());

    // The project's Clear empties the folder and its sub-folders but keeps the folder itself. The
    // clipboard list is emptied too, so Paste returns nullptr.
    E().Clear();
    EXPECT_TRUE(FilesOf(folder).empty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(E().ClipboardManager->IsEmpty());
    EXPECT_EQ(E().ClipboardManager->Paste(), nullptr);
}
