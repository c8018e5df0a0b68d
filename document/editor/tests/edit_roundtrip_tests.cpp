// Edits made through the editor's public operations on a new demo book hold
// alike in the live editor, after undo and redo, and after the project is
// saved and opened again.

#include "document/editor/tests/demo_book.h"

#include "core/environment/placeholders.h"
#include "core/util/tests/qt_print.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/text_object.h"
#include "document/files/project_lifecycle.h"
#include "document/model/double_page.h"
#include "document/model/object_ini_keys.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class EditRoundTrip : public etest::DemoBookTest {
protected:
    void SetUp() override {
        DemoBookTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterVirtualPath(QStringLiteral("_data"), Path(QStringLiteral("user/data")), vpCreate);
        RegisterVirtualPath(QStringLiteral("home"), Path(QStringLiteral("user/tmp")), 0);
        RegisterBackgroundObjectClass();
        RegisterImageObjectClass();
        RegisterTextObjectClass();
        TZuNewData d;
        d.ProductCode = QStringLiteral("00");
        d.Format = 210;
        d.Style = QStringLiteral("default");
        d.Pages = 12;
        ASSERT_TRUE(E().NewProject(d)) << E().LastError.toStdString();
    }

    // Saved as a single archive and opened again.
    void SaveAndReopen() {
        const QString file = Path(QStringLiteral("book.vbk"));
        ASSERT_TRUE(E().Save(file, QStringLiteral("ver2a"), QString()));
        TZuNewData d;
        d.FileName = file;
        ASSERT_TRUE(E().LoadProject(d)) << E().LastError.toStdString();
    }

    TFBObjectIni *Record(const QString &Id) {
        TFBObjectIni *r = nullptr;
        return E().FindObjectIni(Id, r) ? r : nullptr;
    }

    // The page of a record ("spread:side") and its centre on the spread.
    QString PlaceOf(const QString &Id) {
        const TFBObjectIni *r = Record(Id);
        if (!r)
            return QStringLiteral("gone");
        for (size_t i = 0; i < E().Spreads.size(); ++i) {
            const TFBSpreadPlace p = E().Spreads[i]->Place();
            if (r->Page && (r->Page == p.LeftPage || r->Page == p.RightPage)) {
                const TFBPosition pos = r->GetPosition();
                return QStringLiteral("%1:%2 %3;%4")
                    .arg(i)
                    .arg(r->Page == p.LeftPage ? QStringLiteral("left") : QStringLiteral("right"))
                    .arg(r->Page->GetOffset() + pos.X, 0, 'f', 1)
                    .arg(pos.Y, 0, 'f', 1);
            }
        }
        return QStringLiteral("nowhere");
    }

    QString NewPicture(float X, float Y, float W, float H) {
        TFBLayoutObject *p = E().ObjectAdd(otImage, PictureFile(rng_), X, Y, W, H, 0, 0);
        EXPECT_TRUE(p);
        return p ? p->Ini->Id : QString();
    }

    std::mt19937 rng_{11};
};

QString Num(float V) { return QString::number(V, 'f', 3); }

// A value may hold "=": the whole of it comes back from the undo and redo
// files and from the reopened project.
TEST_F(EditRoundTrip, OptionValuesKeepTheirEqualsSigns) {
    const struct {
        const char *name, *value;
    } options[] = {{"note", "a=b and c"}, {"code", "QUJD=="}, {"eq", "=x="}};
    for (const auto &o : options)
        E().SetProjectOption(QLatin1String(o.name), QLatin1String(o.value));
    const auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const auto &o : options)
            EXPECT_EQ(E().GetProjectOption(QLatin1String(o.name)), QLatin1String(o.value)) << o.name;
    };
    E().Navigate(2);
    ASSERT_FALSE(NewPicture(60, 90, 40, 30).isEmpty());
    E().Undo();
    check("undone");
    E().Redo();
    check("redone");
    SaveAndReopen();
    check("reopened");
}

// Whatever left the view behind the current spread (its pages deleted, the
// page count lowered under it), a picture added or pasted there lands above
// its background, also once it was cut and the cut undone, and after
// reopening.
TEST_F(EditRoundTrip, PictureAddedAfterPagesGoStaysAboveTheBackground) {
    // The picture that is pasted, from the first spread.
    E().Navigate(1);
    const QString copied = NewPicture(60, 60, 30, 20);
    ASSERT_FALSE(copied.isEmpty());
    E().CopyObject(Record(copied)->Layer.get());
    const struct {
        const char *name;
        std::function<void()> pagesGo;
        bool paste;
    } cases[] = {
        {"pages deleted", [&] { E().Navigate(3); E().DeletePages(false); }, false},
        {"page count lowered",
         [&] {
             E().Navigate(static_cast<int>(E().Spreads.size()) - 2);
             E().SetPageCount(E().GetPageCount() - 4);
         },
         false},
        {"page count lowered, pasted",
         [&] {
             E().Navigate(static_cast<int>(E().Spreads.size()) - 2);
             E().SetPageCount(E().GetPageCount() - 4);
         },
         true},
    };
    // Checked on its spread shown; the spreads around may have moved on.
    const auto check = [&](const QString &id) {
        const TFBObjectIni *r = Record(id);
        ASSERT_TRUE(r);
        for (size_t i = 0; i < E().Spreads.size(); ++i) {
            const TFBSpreadPlace p = E().Spreads[i]->Place();
            if (r->Page && (r->Page == p.LeftPage || r->Page == p.RightPage))
                E().Navigate(static_cast<int>(i));
        }
        TFBObjectIni *picture = Record(id);
        ASSERT_TRUE(picture && picture->Layer && picture->Page);
        TFBObjectIni *background = nullptr;
        for (TFBObjectIni *r : picture->Page->RecordList())
            if (r->ObjectType == otBackground)
                background = r;
        ASSERT_TRUE(background && background->Layer);
        EXPECT_GT(picture->ReadInteger(objectkeys::Index, -1), background->ReadInteger(objectkeys::Index, -1));
        EXPECT_GT(picture->Layer->Index(), background->Layer->Index());
    };
    QStringList added;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        E().SetPageCount(12);
        c.pagesGo();
        const int spread = E().CurrentSpread;
        ASSERT_GE(spread, 0);
        QString id;
        if (c.paste) {
            E().PasteObject(true);
            ASSERT_TRUE(E().Selected && E().Selected->Ini);
            id = E().Selected->Ini->Id;
        } else {
            id = NewPicture(-10000, 0, 50, 40);
        }
        ASSERT_FALSE(id.isEmpty());
        {
            SCOPED_TRACE("added");
            check(id);
        }
        E().CutObject(Record(id)->Layer.get());
        ASSERT_EQ(Record(id), nullptr);
        E().Undo();
        {
            SCOPED_TRACE("cut and undone");
            check(id);
        }
        EXPECT_TRUE(PlaceOf(id).startsWith(QStringLiteral("%1:").arg(spread))) << PlaceOf(id).toStdString();
        added << id;
    }
    SaveAndReopen();
    for (const QString &id : std::as_const(added)) {
        SCOPED_TRACE("reopened");
        check(id);
    }
}

// The move, size and turn commands leave the element on the page that holds
// its centre: undo brings it back, redo ends where the command ended, and so
// does the reopened project.
TEST_F(EditRoundTrip, CommandAcrossTheMiddleEndsAsItsRedo) {
    const int spread = 2;
    E().Navigate(spread);
    const float mid = S(spread).Width / 2;
    struct Case {
        const char *name;
        quint8 command;
        float x, w, h;   // the picture's centre on the spread and its size
        QString arg;     // x;y;w;h;angle;anchor
        const char *side; // where it ends
    } cases[] = {
        {"move right", 0, mid - 40, 40, 30, Num(mid + 40) + QStringLiteral(";100;40;30;0;0"), "right"},
        {"move left", 0, mid + 40, 40, 30, Num(mid - 40) + QStringLiteral(";100;40;30;0;0"), "left"},
        // The top-left corner stays: the wider box reaches past the middle.
        {"size", 1, mid - 40, 40, 30, Num(mid - 60) + QStringLiteral(";85;160;30;0;1"), "right"},
        // A tall box turned about its top-left corner lies across it.
        {"turn", 2, mid - 20, 20, 120, Num(mid - 30) + QStringLiteral(";40;20;120;90;1"), "right"},
    };
    std::vector<std::pair<QString, QString>> done;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        E().Navigate(spread);
        const QString id = NewPicture(c.x, 100, c.w, c.h);
        ASSERT_FALSE(id.isEmpty());
        const QString before = PlaceOf(id);
        E().ObjectCommand(c.command, c.arg, Record(id)->Layer.get());
        const QString after = PlaceOf(id);
        EXPECT_TRUE(after.startsWith(QStringLiteral("%1:%2 ").arg(spread).arg(QLatin1String(c.side)))) << after.toStdString();
        E().Undo();
        EXPECT_EQ(PlaceOf(id), before);
        E().Redo();
        EXPECT_EQ(PlaceOf(id), after);
        done.emplace_back(id, after);
    }
    SaveAndReopen();
    for (const auto &[id, after] : done)
        EXPECT_EQ(PlaceOf(id), after);
}

// The bleed and middle warnings of the live editor are those the reopened
// project computes, whatever changed the geometry.
TEST_F(EditRoundTrip, PlacementWarningsFollowEveryGeometryChange) {
    const int spread = 2;
    E().Navigate(spread);
    E().SetCreativeMode(true);
    const float mid = S(spread).Width / 2;
    const float zone = E().BookFormat.CenterZone;
    ASSERT_GT(zone, 1);
    ASSERT_LT(zone, 19);
    const TFBWarningStates placement =
        WarningBit(wlOverlapsBleed) | WarningBit(wlOverlapsMiddle) | WarningBit(wlNearMiddle);
    const TFBWarningStates across = WarningBit(wlOverlapsMiddle) | WarningBit(wlNearMiddle);
    const TFBWarningStates near = WarningBit(wlNearMiddle);
    // Every picture starts 40 x 30 mm, near the middle on the left page.
    const float start = mid - 21;
    const auto arrows = [&](TFBLayoutObject *e, int key, int times) {
        E().SetSelectedObject(e);
        for (int i = 0; i < times; ++i) {
            int k = key;
            E().ViewKeyDown(k, {});
        }
        int k = key;
        E().ViewKeyUp(k, {});
    };
    struct Case {
        const char *name;
        std::function<void(TFBLayoutObject *)> change;
        TFBWarningStates expect;
    } cases[] = {
        {"moved across", [&](TFBLayoutObject *e) { E().ObjectCommand(0, Num(mid + 5) + QStringLiteral(";100;40;30;0;0"), e); }, across},
        {"moved away", [&](TFBLayoutObject *e) { E().ObjectCommand(0, Num(mid - 100) + QStringLiteral(";100;40;30;0;0"), e); }, 0},
        {"widened across", [&](TFBLayoutObject *e) { E().ObjectCommand(1, Num(start - 20) + QStringLiteral(";85;80;30;0;1"), e); }, across},
        {"arrow keys across", [&](TFBLayoutObject *e) { arrows(e, Qt::Key_Right, 3); }, across},
        {"arrow keys away", [&](TFBLayoutObject *e) { arrows(e, Qt::Key_Left, 20); }, 0},
    };
    std::vector<std::pair<QString, TFBWarningStates>> done;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        E().Navigate(spread);
        const QString id = NewPicture(start, 100, 40, 30);
        ASSERT_FALSE(id.isEmpty());
        EXPECT_EQ(Record(id)->Warnings & placement, near);
        c.change(Record(id)->Layer.get());
        EXPECT_EQ(Record(id)->Warnings & placement, c.expect);
        done.emplace_back(id, c.expect);
    }
    SaveAndReopen();
    E().Navigate(spread);
    for (const auto &[id, expect] : done) {
        ASSERT_TRUE(Record(id));
        EXPECT_EQ(Record(id)->Warnings & placement, expect) << id.toStdString();
    }
}

} // namespace
