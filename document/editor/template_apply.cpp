// Cover, background and layout templates and background pictures applied
// to the open project: which page or pages take them, the questions asked,
// the undo step, the selection and the refresh. Reading the template and
// making the records is the page's and the spread's work.
//
// Keys read here from a template's [common]: template (its kind), single
// ("1": a one-page template) and options (an integer; below 0 a fixed cover).

#include "document/editor/fb_edit.h"

#include "core/diagnostics/debug_log.h"
#include "core/environment/settings.h"
#include "core/i18n/message_dlg.h"
#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "core/util/wait_cursor.h"
#include "document/elements/background_object.h"
#include "document/elements/object_kinds.h"
#include "document/files/compatibility.h"
#include "document/model/template_paths.h"
#include "document/model/double_page.h"
#include "graphics/imaging/image_tools.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kCommon = QStringLiteral("common");


// "file|source type" (or with ";"): split at the last separator when what
// follows names a source type, so that a file name may hold either one.
int SourceSplit(const QString &Text) {
    const int at = std::max(Text.lastIndexOf(u'|'), Text.lastIndexOf(u';'));
    if (at < 0)
        return -1;
    const QString type = Text.mid(at + 1).trimmed().toLower();
    return IsTemplateSourceType(type) ? at : -1;
}
QString SourceFile(const QString &Text) {
    const int at = SourceSplit(Text);
    return at < 0 ? Text : Text.left(at);
}
QString SourceType(const QString &Text) {
    const int at = SourceSplit(Text);
    return at < 0 ? QString() : Text.mid(at + 1).trimmed();
}

// A message of ours with the file named in it.
QString TextWithName(const QString &Key, const QString &Fallback, const QString &Name) {
    QString text = ObjectsText(Key);
    // A language file without the text marks it "$...$".
    if (!text.contains(QStringLiteral("%s")))
        text = Fallback;
    return text.replace(QStringLiteral("%s"), QDir::toNativeSeparators(Name));
}

[[noreturn]] void FailUnreadable(const QString &Name, const QString &Cause) {
    DebugLog(QStringLiteral("Template: ") + Name + QStringLiteral(": ") + Cause);
    throw EZuError(TextWithName(QStringLiteral("MsgTemplateUnreadable"),
                                QStringLiteral("\"%s\" cannot be read as a template or picture; nothing was changed."),
                                Name));
}

[[noreturn]] void FailNotApplied(const QString &Name) {
    throw EZuError(TextWithName(QStringLiteral("MsgTemplateNotApplied"),
                                QStringLiteral("\"%s\" could not be applied to the page."), Name));
}

// The template's descriptor brought to the present version and read;
// null (and Why) unless it is there and a template of Kind. A file that is
// no template at all is left as it is.
std::unique_ptr<TZuMemIniFile> ReadTemplate(const QString &Name, const QString &Kind, QString &Why) {
    const QString file = TemplateDataFile(Name);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        Why = QStringLiteral("no such file");
        return nullptr;
    }
    const auto read = [&]() -> std::unique_ptr<TZuMemIniFile> {
        try {
            return std::make_unique<TZuMemIniFile>(file);
        } catch (const std::exception &e) {
            Why = QString::fromUtf8(e.what());
            return nullptr;
        }
    };
    auto ini = read();
    if (!ini)
        return nullptr;
    // Older descriptors name their kind in "type".
    if (!ini->ValueExists(kCommon, QStringLiteral("template")) && !ini->ValueExists(kCommon, QStringLiteral("type"))) {
        Why = QStringLiteral("not a template");
        return nullptr;
    }
    if (ini->ReadInteger(kCommon, QStringLiteral("version"), 0) < 3) {
        UpgradeTemplateDescriptor(file);
        if (!(ini = read()))
            return nullptr;
    }
    if (ini->ReadString(kCommon, QStringLiteral("template")).compare(Kind, Qt::CaseInsensitive) != 0) {
        Why = QStringLiteral("not a ") + Kind + QStringLiteral(" template");
        return nullptr;
    }
    return ini;
}

std::unique_ptr<TZuMemIniFile> OpenTemplate(const QString &Name, const QString &Kind) {
    QString why;
    auto ini = ReadTemplate(Name, Kind, why);
    if (!ini)
        FailUnreadable(Name, why);
    return ini;
}

// What a "file|source type" names, checked before anything changes: a
// picture for "image" (null returned), else a template of Kind (returned).
// Source types we do not know are refused.
std::unique_ptr<TZuMemIniFile> CheckSource(const QString &File, const QString &SourceType, const QString &Kind) {
    const QString s = SourceType.toLower();
    if (s == QLatin1String("image")) {
        int w = -1, h = -1;
        const QString picture = ExpandStoredPath(File);
        if (!picture.isEmpty() && QFileInfo(picture).isFile())
            GetImageFileSizeEx(picture, w, h);
        if (w <= 0 || h <= 0)
            FailUnreadable(File, QStringLiteral("not a picture"));
        return nullptr;
    }
    static const char *const kTemplateSources[] = {"", "lib", "customlib", "extralib", "customextralib", "customimage"};
    for (const char *known : kTemplateSources)
        if (s == QLatin1String(known))
            return OpenTemplate(File, Kind);
    FailUnreadable(File, QStringLiteral("unknown source type ") + SourceType);
}

// True when the template names itself a one-page template.
bool IsOnePageTemplate(const TZuMemIniFile &Template) {
    return Template.ReadString(kCommon, QStringLiteral("single")) == QLatin1String("1");
}

// The ending of an application, run when its scope is left, also by an
// exception: a failing step neither stops the others nor replaces the error.
class TApplyEnding {
public:
    TApplyEnding(std::initializer_list<std::function<void()>> Steps) : steps_(Steps) {}
    ~TApplyEnding() {
        for (const auto &step : steps_) {
            try {
                step();
            } catch (const std::exception &e) {
                DebugLog(QStringLiteral("Template ending: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                DebugLog(QStringLiteral("Template ending: unknown error"));
            }
        }
    }
    TApplyEnding(const TApplyEnding &) = delete;
    TApplyEnding &operator=(const TApplyEnding &) = delete;

private:
    std::vector<std::function<void()>> steps_;
};

TFBSinglePage *SinglePage(TFBObjectPage *Page) { return dynamic_cast<TFBSinglePage *>(Page); }

TFBDoublePage *ShownSpread(const TFBEdit &Edit) { return dynamic_cast<TFBDoublePage *>(Edit.GetCurrentDoublePage()); }

// The spread a page belongs to, else the current one.
TFBDoublePage *SpreadFor(const TFBEdit &Edit, const TFBSinglePage *Page) {
    return Page && Page->Spread ? Page->Spread : ShownSpread(Edit);
}

// Element layers belong to the spread on view only. The page operations
// make layers for the records they touch; on a spread that is not shown
// those would appear over the current one and shift its z-order.
void DropLayersOffView(const TFBEdit &Edit, TFBDoublePage *Spread) {
    if (!Spread || Spread == ShownSpread(Edit))
        return;
    for (TFBObjectIni *r : Spread->Left->RecordList() + Spread->Right->RecordList())
        r->FreeLayer();
}

// The counterpart on the spread on view: a record the page operation made
// there without a layer (a page's first background) gets one, as the new
// elements of a layout do, so that the view shows it and arranges it.
void MakeLayersOnView(TFBEdit &Edit, TFBDoublePage *Spread) {
    if (!Spread || Spread != ShownSpread(Edit))
        return;
    QList<TFBObjectIni *> records = Spread->Left->RecordList();
    if (Spread->Right.get() != Spread->Left.get())
        records << Spread->Right->RecordList();
    for (TFBObjectIni *r : records)
        if (!r->Layer)
            r->CreateLayer(&Edit.LayerImage, 0);
}

QString SpreadIndexText(const TFBDoublePage *Spread) { return QString::number(Spread ? Spread->GetIndex() : -1); }

// The page of the hovered element, else of the selected one when asked for.
TFBSinglePage *HoveredPage(const TFBEdit &Edit, bool OrSelected) {
    if (Edit.Hover.IsElement())
        return SinglePage(Edit.PageOfObject(Edit.Hover.Object));
    return OrSelected ? SinglePage(Edit.PageOfObject(Edit.Selected)) : nullptr;
}

// The background record of the page, when it is one half of a picture
// across the spread.
TFBObjectIni *DoubleBackgroundOf(const TFBSinglePage &Page) {
    for (TFBObjectIni *r : Page.RecordList())
        if (r->ObjectType == otBackground)
            return r->ReadString(QStringLiteral("double")) == QLatin1String("1") ? r : nullptr;
    return nullptr;
}

// The page's background back to the style's plain default. Only this page:
// its partner has just taken a background of its own.
void ResetBackground(TFBEdit &Edit, TFBObjectIni &Record) {
    if (auto *shown = dynamic_cast<TFBBackgroundObject *>(Record.Layer.get())) {
        shown->Reset();
        return;
    }
    // A page that is not shown resets through an element of its own.
    TFBBackgroundObject background(&Edit, 1, &Record);
    background.LoadFromIni(QString());
    background.Reset();
}

// A background across both pages of the spread (steps 3 and 7 around it
// are the caller's).
bool ApplyToBothPages(TFBDoublePage &Spread, const QString &Background) {
    bool ok = Spread.Left->AssignBackground(Background, 0);
    ok = Spread.Right->AssignBackground(Background, 0) && ok;
    return ok;
}

// The undo step, update and ending of a background application around Apply.
template <class F>
void BackgroundStep(TFBEdit &Edit, TFBDoublePage *Spread, const QString &Name, F &&Apply) {
    WaitCursor wait;
    Edit.BeginUpdate();
    const bool opened = Edit.BeginAction(2);
    const TApplyEnding ending{[&] { DropLayersOffView(Edit, Spread); }, [&] { MakeLayersOnView(Edit, Spread); },
                              [&] { Edit.EndAction(0); }, [&] { Edit.EndUpdateAndRefresh(1); },
                              [&] { Edit.SetModified(true, 0xFFFFFFFFu, -1); }};
    if (opened)
        Edit.RecordUndo(1, 0, SpreadIndexText(Spread));
    if (!Apply())
        FailNotApplied(Name);
}

int TemplateOptions(const TZuMemIniFile &Template) { return Template.ReadInteger(kCommon, QStringLiteral("options"), 0); }

// The options of the cover template in use; a cover without a readable
// descriptor has none.
int CurrentCoverOptions(const QString &CoverTemplate) {
    const QString file = TemplateDataFile(CoverTemplate);
    if (CoverTemplate.isEmpty() || !QFileInfo(file).isFile())
        return 0;
    try {
        return TemplateOptions(TZuMemIniFile(file));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral("Cover options: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

} // namespace

void TFBEdit::ApplyBackground(const QString &Background, TFBObjectPage *Page) {
    TFBSinglePage *page = SinglePage(Page);
    if (BusyState() == bsAutoFill && page && (page->EffectiveOptions & (poNoBackgroundEdit | poNoCreativeMode)))
        return;
    const QString F = SourceFile(Background);
    const QString given = SourceType(Background).toLower();
    const auto descriptor = CheckSource(F, given, QStringLiteral("background"));
    const QString S = given.isEmpty() ? QStringLiteral("lib") : given;

    bool onePage = true;
    if (S == QLatin1String("image"))
        onePage = Hover.Pseudo != TFBHover::WholeSpread;
    else if (S == QLatin1String("lib"))
        onePage = IsOnePageTemplate(*descriptor);

    if (!onePage) {
        TFBDoublePage *spread = SpreadFor(*this, page);
        BackgroundStep(*this, spread, F, [&] { return !spread || ApplyToBothPages(*spread, Background); });
        return;
    }
    if (!page)
        page = HoveredPage(*this, false);
    BackgroundStep(*this, SpreadFor(*this, page), F, [&] {
        if (!page)
            return true;
        // A double background gives way to one of the page's own: the other
        // half goes back to the plain default.
        TFBObjectIni *otherHalf = nullptr;
        if (DoubleBackgroundOf(*page) && page->Spread) {
            TFBSinglePage *other = page == page->Spread->Left.get() ? page->Spread->Right.get() : page->Spread->Left.get();
            otherHalf = DoubleBackgroundOf(*other);
        }
        const bool ok = page->AssignBackground(Background, 1);
        if (otherHalf)
            ResetBackground(*this, *otherHalf);
        return ok;
    });
}

void TFBEdit::ApplyBackgroundToObjectPage(const QString &Background, TFBLayoutObject *Element) {
    const QString F = SourceFile(Background);
    QString S = SourceType(Background).toLower();
    if (S.isEmpty())
        S = QStringLiteral("lib");
    TFBSinglePage *page = SinglePage(PageOfObject(Element));
    bool wholeSpread = false;
    if (S == QLatin1String("image")) {
        wholeSpread = Hover.Pseudo == TFBHover::WholeSpread;
    } else if (S == QLatin1String("lib")) {
        // Only a template of ours says it is for both pages; anything else
        // is the page's own application to decide (and to refuse).
        QString why;
        const auto descriptor = ReadTemplate(F, QStringLiteral("background"), why);
        wholeSpread = descriptor && !IsOnePageTemplate(*descriptor);
    }
    if (!wholeSpread) {
        ApplyBackground(Background, page);
        return;
    }
    CheckSource(SourceFile(Background), SourceType(Background), QStringLiteral("background"));
    TFBDoublePage *spread = SpreadFor(*this, page);
    BackgroundStep(*this, spread, F, [&] { return !spread || ApplyToBothPages(*spread, Background); });
}

void TFBEdit::ApplyCoverTemplate(const QString &Template, TFBObjectPage *Page) {
    bool keepBackground = false, skipLayout = false;
    const QString F = SourceFile(Template);
    const QString S = SourceType(Template);
    if (S.isEmpty()) {
        const int O = TemplateOptions(*OpenTemplate(F, QStringLiteral("cover")));
        const TFBDoublePage *current = ShownSpread(*this);
        if (O >= 0 || (current && current->GetPageOptions() != 0)) {
            if (CreativeMode && O >= 0 && CurrentCoverOptions(CoverTemplate) >= 0) {
                unsigned mask = 0;
                if (LngCheckBoxDlg(ObjectsText(QStringLiteral("MsgSkipLayout")), mtConfirmation,
                                   MsgButtons({mbOK, mbCancel}), 0, QString(), ObjectsText(QStringLiteral("TxtApplyCover")),
                                   mask) != mrOk)
                    return;
                keepBackground = (mask & 1u) != 0;
                skipLayout = (mask & 2u) != 0;
            }
        } else {
            LngMessageDlgIniCheck(ObjectsText(QStringLiteral("MsgAddingFixedCover")), mtInformation, MsgButtons({mbOK}),
                                  0, UserSettings(), QStringLiteral("messages"), QStringLiteral("fixedcover"),
                                  ObjectsText(QStringLiteral("TxtDontShowAgain")));
        }
    } else {
        CheckSource(F, S, QStringLiteral("cover"));
    }

    TFBSinglePage *page = SinglePage(Page);
    if (!page && !Spreads.empty())
        if (auto *cover = dynamic_cast<TFBDoublePage *>(Spreads.front().get()))
            page = cover->Left.get();

    WaitCursor wait;
    const bool opened = BeginAction(1);
    BeginUpdate();
    const TApplyEnding ending{[&] { DropLayersOffView(*this, SpreadFor(*this, page)); },
                              [&] { ArrangeLayers(1); }, [&] { EndUpdateAndRefresh(1); }, [&] { EndAction(20); }};
    if (opened)
        RecordUndo(1, 0, SpreadIndexText(SpreadFor(*this, page)));
    if (!page)
        return;
    if (!page->IsBackgroundSelected())
        ClearSelection();
    const bool ok = page->AssignCover(Template, false, keepBackground, skipLayout);
    page->ApplyTemplateOptions(CoverTemplate);
    if (TFBDoublePage *spread = SpreadFor(*this, page))
        spread->StoreLayoutSignature(false);
    if (!ok)
        FailNotApplied(F);
}

void TFBEdit::ApplyLayout(const QString &Layout, TFBObjectPage *Page) {
    TFBSinglePage *page = SinglePage(Page);
    if (BusyState() == bsAutoFill && page && (page->EffectiveOptions & poNoCreativeMode))
        return;
    const bool single = IsOnePageTemplate(*OpenTemplate(Layout, QStringLiteral("layout")));
    if (!page)
        page = single ? HoveredPage(*this, true) : ShownSpread(*this) ? ShownSpread(*this)->Left.get() : nullptr;
    TFBDoublePage *spread = SpreadFor(*this, page);

    BeginUpdate();
    const bool opened = BeginAction(3);
    const TApplyEnding ending{[&] { DropLayersOffView(*this, spread); },
                              [&] { BuildImageList(); },
                              [&] { ArrangeLayers(0); },
                              [&] { EndAction(0); },
                              [&] { EndUpdateAndRefresh(1); },
                              [&] { SetModified(true, 0xFFFFFFFFu, -1); }};
    if (opened)
        RecordUndo(1, 0, SpreadIndexText(spread));
    if (!page)
        return;
    if (!page->IsBackgroundSelected())
        ClearSelection();
    if (single)
        page->AssignLayout(Layout, false);
    else if (spread)
        spread->ApplySpreadLayout(Layout);
}

bool TFBEdit::LayoutPictureBoxes(const QString &Layout, TFBSinglePage &Page, std::vector<TLaidOutBoxes> &Boxes) {
    Boxes.clear();
    if (BusyState() == bsAutoFill && (Page.EffectiveOptions & poNoCreativeMode))
        return true;
    QString why;
    const std::unique_ptr<TZuMemIniFile> descriptor = ReadTemplate(Layout, QStringLiteral("layout"), why);
    if (!descriptor)
        return false;
    QList<QSizeF> boxes;
    if (IsOnePageTemplate(*descriptor)) {
        if (!Page.LayoutFileBoxes(TZuMemIniFile(TemplateDataFile(Layout)), boxes))
            return false;
        Boxes.emplace_back(&Page, boxes);
        return true;
    }
    TFBDoublePage *spread = SpreadFor(*this, &Page);
    if (!spread || spread->Part != spMiddle)
        return true;
    for (const TFBSinglePage *page : {spread->Left.get(), spread->Right.get()}) {
        if (page->LayoutFileBoxes(*spread->SpreadLayoutPart(Layout, *page), boxes))
            Boxes.emplace_back(page, boxes);
        else if (page == &Page)
            return false;
        else // the other page's boxes are not told
            Boxes.emplace_back(page, std::nullopt);
    }
    return true;
}
