// The background, picture, text and spine commands and the adding of an
// element on the demo photo book: argument texts and their defaults, the
// undo steps they leave as Python's configparser reads them, the hovered
// element as the target, the end that runs when an element's operation
// raises, and an added element that fails leaving {home} as it was.

#include "document/editor/tests/book_state.h"
#include "document/editor/tests/demo_book.h"

#include "core/util/errors.h"
#include "core/util/ini_engine.h"
#include "document/editor/command_scope.h"
#include "document/elements/background_object.h"
#include "document/elements/image_object.h"
#include "document/elements/spine_object.h"
#include "document/elements/text_object.h"
#include "document/model/element_files.h"
#include "document/model/object_ini_keys.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class EditorCommands : public etest::DemoSpreadTest {
protected:
    void SetUp() override {
        DemoSpreadTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterSpineObjectClass();
        E().SetProjectOption(QStringLiteral("text_default"), QStringLiteral("DejaVu Sans;12;0;#FF000000;1"));
        E().PrepareTextEngine(false);
        E().Navigate(1);
    }
    // The layer of the first record of a kind on the spread shown.
    template <class T>
    T *Shown(quint8 Kind, bool RightPage = false) {
        TFBDoublePage &s = S(E().CurrentSpread);
        for (TFBObjectIni *r : (RightPage ? s.Right : s.Left)->RecordList())
            if (r->ObjectType == Kind && r->Layer)
                return dynamic_cast<T *>(r->Layer.get());
        return nullptr;
    }
    TFBTextObject &NewText() {
        auto *t = dynamic_cast<TFBTextObject *>(E().ObjectAdd(otText, QString(), 60, 80, 70, 30, 0, 0));
        EXPECT_TRUE(t);
        return *t;
    }
    TFBImageObject &NewPicture(float X = 60) {
        auto *p = dynamic_cast<TFBImageObject *>(E().ObjectAdd(otImage, PictureFile(rng_), X, 90, 50, 40, 0, 0));
        EXPECT_TRUE(p);
        return *p;
    }
    // [common] of the undo file as configparser reads it: "template type data".
    QString UndoCommon() {
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "c=configparser.ConfigParser(interpolation=None,strict=True)\n"
            "c.optionxform=str\n"
            "c.read(sys.argv[1],encoding='utf-8')\n"
            "m=c['common']\n"
            "print(m['template'],m['type'],m['data'])\n"
            "for s in c.sections():\n"
            "  if s.count(';')==2: print(s.split(';')[2])\n");
        const vtest::ToolResult r =
            vtest::RunTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, TFBEdit::SnapshotFile(1)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).trimmed();
    }
    void ForgetUndo() {
        QFile::remove(TFBEdit::SnapshotFile(1));
        E().UndoState = 0;
    }

    std::mt19937 rng_{7};
};

QString Id(const TFBLayoutObject &e) { return e.Ini->Id; }

TEST_F(EditorCommands, NewPictureArgumentsPlaceAndSelect) {
    const TFBBookPart &part = E().BookFormat.Parts[spFirst];
    const QString photo = PictureFile(rng_);
    struct Case {
        QString arg;
        int spread;
        bool right;
        float x, y;
        int states;
    } cases[] = {
        // Centred on the first spread's page that takes elements: its right one.
        {photo + QStringLiteral("|-10000|0|80|60|133"), 1, true, part.Width / 2, part.Height / 2, 133},
        // A point on the left page of a middle spread.
        {photo + QStringLiteral("|60.5|70|80|60|4"), 2, false, 60.5f, 70, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg.toStdString());
        E().Navigate(c.spread);
        E().ClearSelection();
        TFBObjectPage *page = c.right ? S(c.spread).Right.get() : S(c.spread).Left.get();
        const qsizetype before = page->RecordList().size();
        E().ImageCommand(1, c.arg, nullptr);
        ASSERT_EQ(page->RecordList().size(), before + 1);
        TFBObjectIni *r = page->RecordList().last();
        EXPECT_EQ(r->ObjectType, otImage);
        const TFBPosition p = r->GetPosition();
        EXPECT_NEAR(p.X, c.x, 0.01);
        EXPECT_NEAR(p.Y, c.y, 0.01);
        EXPECT_FLOAT_EQ(p.W, 80);
        EXPECT_FLOAT_EQ(p.H, 60);
        EXPECT_FLOAT_EQ(p.Angle, 0);
        ASSERT_TRUE(r->Layer);
        EXPECT_EQ(r->Layer->States & c.states, c.states);
        EXPECT_EQ(E().Selected == r->Layer.get(), (c.states & 1) != 0);
        EXPECT_FALSE(r->Layer->IsEmpty()) << "the picture is set";
        EXPECT_EQ(E().CurrentAction, 18);
        EXPECT_EQ(E().ActionLevel(), 0);
    }
}

TEST_F(EditorCommands, SimpleTextArgumentsAndDefaults) {
    TFBTextObject &t = NewText();
    struct Case {
        QString arg, font;
        int size, style, alignment;
        QString key, text;
    } cases[] = {
        // The default colour stays automatic in the record (an empty field).
        {QStringLiteral("Arial;;;;;Hello"), QStringLiteral("Arial"), 24, 0, 1, QStringLiteral("Arial;24;0;1;"),
         QStringLiteral("Hello")},
        // A text with ";" keeps its end.
        {QStringLiteral("DejaVu Serif;12;3;2;#FF8000;a;b;c"), QStringLiteral("DejaVu Serif"), 12, 3, 2,
         QStringLiteral("DejaVu Serif;12;3;2;#FF8000"), QStringLiteral("a;b;c")},
        // Malformed numbers fall back to the defaults.
        {QStringLiteral("Arial;x;y;z;;;"), QStringLiteral("Arial"), 24, 0, 1, QStringLiteral("Arial;24;0;1;"),
         QStringLiteral(";")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arg.toStdString());
        E().TextCommand(4, c.arg, &t);
        EXPECT_EQ(t.SimpleFormat.FontName, c.font);
        EXPECT_EQ(t.SimpleFormat.Size, c.size);
        EXPECT_EQ(t.SimpleFormat.Style, c.style);
        EXPECT_EQ(t.SimpleFormat.Alignment, c.alignment);
        EXPECT_EQ(t.Ini->ReadString(QStringLiteral("simpletext")), c.key);
        EXPECT_EQ(t.Text, c.text);
        EXPECT_EQ(t.TextType, QLatin1String("simple"));
        EXPECT_EQ(E().CurrentAction, 30);
    }
}

// Every command that makes an undo step writes what it is about to change:
// the element (2) or, where the change reaches beyond it, the spread (0).
TEST_F(EditorCommands, UndoStepsReadByConfigparser) {
    VTEST_REQUIRE_TOOL("python3");
    auto *bg = Shown<TFBBackgroundObject>(otBackground, true);
    ASSERT_TRUE(bg);
    const QString bgId = Id(*bg);
    // Layers go when their spread is left: the cases find them by id.
    const QString textId = Id(NewText()), aId = Id(NewPicture(40)), bId = Id(NewPicture(150));
    E().Navigate(0);
    auto *spine = dynamic_cast<TFBSpineObject *>(E().ObjectAdd(otSpine, QString(), -10000, 0, 10, 200, 0, 0));
    ASSERT_TRUE(spine);
    const QString spineId = Id(*spine);
    E().Navigate(1);
    const auto picture = [&](const QString &id) {
        return dynamic_cast<TFBImageObject *>(E().FindObjectOnSpread(id));
    };
    struct Case {
        const char *name;
        std::function<void()> run;
        int action;
        QString expect;
    } cases[] = {
        {"background colour", [&] { E().BackgroundCommand(3, QStringLiteral("#80FF0000"), Shown<TFBBackgroundObject>(otBackground, true)); },
         33, QStringLiteral("undoredo 2 %1\n%1").arg(bgId)},
        {"background mirror", [&] { E().BackgroundCommand(2, QStringLiteral("1"), Shown<TFBBackgroundObject>(otBackground, true)); },
         32, QStringLiteral("undoredo 2 %1\n%1").arg(bgId)},
        {"picture brightness", [&] { E().ImageCommand(9, QStringLiteral("30"), picture(aId)); },
         25, QStringLiteral("undoredo 2 %1\n%1").arg(aId)},
        {"picture swap", [&] {
             E().SetHoverObject(TFBHover{picture(bId), TFBHover::None});
             E().ImageCommand(7, QString(), picture(aId));
         },
         23, QStringLiteral("undoredo 0 1")},
        // A new picture: the spread as it was.
        {"new picture", [&] { E().ImageCommand(1, PictureFile(rng_) + QStringLiteral("|-10000|0|20|20|0"), nullptr); },
         18, QStringLiteral("undoredo 0 1")},
        {"text alignment", [&] { E().TextCommand(2, QStringLiteral("0"), dynamic_cast<TFBTextObject *>(E().FindObjectOnSpread(textId))); },
         29, QStringLiteral("undoredo 2 %1\n%1").arg(textId)},
        {"spine colour", [&] {
             E().Navigate(0);
             E().SpineCommand(2, QStringLiteral("color;#FF336699"), dynamic_cast<TFBSpineObject *>(E().FindObjectOnSpread(spineId)));
         },
         36, QStringLiteral("undoredo 2 %1\n%1").arg(spineId)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ForgetUndo();
        c.run();
        EXPECT_EQ(E().CurrentAction, c.action);
        EXPECT_EQ(E().ActionLevel(), 0);
        EXPECT_EQ(E().UndoState, 1);
        if (!QFileInfo::exists(TFBEdit::SnapshotFile(1))) {
            ADD_FAILURE() << "no undo file";
            continue;
        }
        const QStringList lines = UndoCommon().split(u'\n');
        if (c.expect.contains(u'\n')) {
            EXPECT_EQ(lines.join(u'\n'), c.expect);
        } else {
            // A spread holds all its elements, the pictures among them.
            EXPECT_EQ(lines.value(0), c.expect);
            EXPECT_TRUE(lines.contains(aId) && lines.contains(bId) && lines.contains(textId));
        }
    }
    auto *s = dynamic_cast<TFBSpineObject *>(E().FindObjectOnSpread(spineId));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SpineType, QLatin1String("color"));
    EXPECT_EQ(s->Color, 0xFF336699u);
    EXPECT_EQ(s->UpdateLock, 0) << "the command's lock is released";

    // Adding an element: kind 8 with the new id; undo takes it away.
    E().Navigate(1);
    ForgetUndo();
    TFBLayoutObject *added = E().ObjectAdd(otText, QString(), 100, 100, 40, 20, 15, 0);
    ASSERT_TRUE(added);
    const QString addedId = Id(*added);
    EXPECT_EQ(E().CurrentAction, 4);
    EXPECT_EQ(UndoCommon(), QStringLiteral("undoredo 8 %1\n%1").arg(addedId));
    E().Undo();
    TFBObjectIni *gone = nullptr;
    EXPECT_FALSE(E().FindObjectIni(addedId, gone));
}

// Transparency is one undo step of its own (the colour's action): undo takes
// back the transparency, not the edit before it. A background across the
// spread records the spread.
TEST_F(EditorCommands, BackgroundTransparencyIsOneUndoStep) {
    VTEST_REQUIRE_TOOL("python3");
    struct Case {
        int spread;
        bool across;
    } cases[] = {{1, false}, {kMiddle, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spread);
        E().Navigate(c.spread);
        auto *bg = Shown<TFBBackgroundObject>(otBackground, c.spread == 1);
        ASSERT_TRUE(bg);
        if (c.across)
            bg->Ini->WriteValue(QStringLiteral("double"), QStringLiteral("1"));
        const QString id = Id(*bg);
        // The edit before: a colour, which must survive the undo below.
        E().BackgroundCommand(3, QStringLiteral("#FF204060"), bg);
        const QString colour = bg->Ini->ReadString(QStringLiteral("color"));
        ForgetUndo();
        E().BackgroundCommand(4, QStringLiteral("100"), bg);
        EXPECT_EQ(bg->Transparency, 100);
        EXPECT_EQ(bg->Ini->ReadInteger(QStringLiteral("transparency"), -1), 100);
        EXPECT_EQ(E().CurrentAction, 33);
        EXPECT_EQ(E().UndoState, 1);
        EXPECT_EQ(E().ActionLevel(), 0);
        const QString common = UndoCommon().section(u'\n', 0, 0);
        EXPECT_EQ(common, c.across ? QStringLiteral("undoredo 0 %1").arg(c.spread)
                                   : QStringLiteral("undoredo 2 %1").arg(id));

        E().Undo();
        TFBObjectIni *r = nullptr;
        ASSERT_TRUE(E().FindObjectIni(id, r));
        EXPECT_EQ(r->ReadInteger(QStringLiteral("transparency"), -1), 255);
        EXPECT_EQ(r->ReadString(QStringLiteral("color")), colour);
        E().Redo();
        ASSERT_TRUE(E().FindObjectIni(id, r));
        EXPECT_EQ(r->ReadInteger(QStringLiteral("transparency"), -1), 100);
    }
    // Empty: opaque again; inside another action nothing is ended early.
    auto *bg = Shown<TFBBackgroundObject>(otBackground);
    ASSERT_TRUE(bg);
    {
        TFBAction outer(E(), 43);
        E().BackgroundCommand(4, QString(), bg);
        EXPECT_EQ(E().ActionLevel(), 1);
    }
    EXPECT_EQ(bg->Transparency, 255);
}

// The hovered element is the target only when it is a real element of the
// command's kind.
TEST_F(EditorCommands, HoveredElementOfTheKindIsTheTarget) {
    TFBImageObject &p = NewPicture();
    TFBTextObject &t = NewText();
    struct Case {
        TFBHover hover;
        bool changes;
    } cases[] = {
        {{&p, TFBHover::None}, true},
        {{&p, TFBHover::WholeSpread}, false},
        {{&p, TFBHover::PageArea}, false},
        {{&t, TFBHover::None}, false},
        {{}, false},
    };
    for (const Case &c : cases) {
        p.SetTransparency(255);
        E().Hover = c.hover;
        E().ImageCommand(13, QStringLiteral("99"), nullptr);
        EXPECT_EQ(p.Transparency == 99, c.changes);
        EXPECT_EQ(E().ActionLevel(), 0);
    }
    E().Hover = {};
}

// A picture whose operation raises.
class FailingPicture : public TFBImageObject {
public:
    using TFBImageObject::TFBImageObject;
    void SetTransparency(int) override { throw EZuError(QStringLiteral("cannot")); }
};

TEST_F(EditorCommands, RaisingOperationStillEndsTheAction) {
    TFBImageObject &p = NewPicture();
    FailingPicture failing(&E(), 0, p.Ini, nullptr);
    ForgetUndo();
    S(1).Thumbnail = QImage();
    EXPECT_THROW(E().ImageCommand(13, QStringLiteral("10"), &failing), EZuError);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(E().CurrentAction, 27);
    EXPECT_EQ(UndoCommon().section(u'\n', 0, 0), QStringLiteral("undoredo 2 %1").arg(Id(p)));
    EXPECT_FALSE(S(1).Thumbnail.isNull()) << "the thumbnail is renewed";
    // A malformed new-picture argument raises the same way.
    EXPECT_THROW(E().ImageCommand(1, QStringLiteral("x.jpg|a|0|1|1|0"), nullptr), EZuError);
    EXPECT_EQ(E().ActionLevel(), 0);
}

// A picture that cannot be read leaves no record and no file behind.
TEST_F(EditorCommands, FailedAddLeavesHomeAsItWas) {
    VTEST_REQUIRE_TOOL("diff");
    NewPicture();
    const QString home = ElementHomeFolder();
    const QString copy = Path(QStringLiteral("home-before"));
    ASSERT_EQ(vtest::RunTool(QStringLiteral("cp"), {QStringLiteral("-a"), home, copy}).exitCode, 0);
    const QString bad = Path(QStringLiteral("broken.jpg"));
    vtest::WriteFileBytes(bad, QByteArray("not a picture at all"));
    const qsizetype records = S(1).Right->RecordList().size() + S(1).Left->RecordList().size();
    TFBLayoutObject *selected = E().Selected;

    EXPECT_EQ(E().ObjectAdd(otImage, bad, -10000, 0, 80, 60, 0, 133), nullptr);
    EXPECT_EQ(E().ActionLevel(), 0);
    EXPECT_EQ(S(1).Right->RecordList().size() + S(1).Left->RecordList().size(), records);
    EXPECT_EQ(E().Selected, selected);
    const vtest::ToolResult d = vtest::RunTool(QStringLiteral("diff"), {QStringLiteral("-r"), copy, home});
    EXPECT_EQ(d.exitCode, 0) << d.out.toStdString();
    // A kind without a layer class fails the same way.
    EXPECT_EQ(E().ObjectAdd(otLine, QString(), 50, 50, 10, 10, 0, 0), nullptr);
    EXPECT_EQ(vtest::RunTool(QStringLiteral("diff"), {QStringLiteral("-r"), copy, home}).exitCode, 0);
}

// Undoing a placed photo and redoing it gives back the same picture and
// files although its source was overwritten and then deleted in between.
TEST_F(EditorCommands, PlacedPhotoComesBackAfterItsSourceChangesOrGoes) {
    const QString source = PictureFile(rng_);
    const etest::BookState empty = etest::CaptureBookState(E());
    auto *p = dynamic_cast<TFBImageObject *>(E().ObjectAdd(otImage, source, 60, 90, 50, 40, 0, 0));
    ASSERT_TRUE(p);
    const QString id = Id(*p);
    const etest::BookState placed = etest::CaptureBookState(E());
    ASSERT_FALSE(placed == empty);
    ASSERT_FALSE(ElementFiles(ElementHomeFolder(), id).isEmpty());

    const QString other = PictureFile(rng_);
    ASSERT_TRUE(QFile::remove(source) && QFile::copy(other, source));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        E().Undo();
        EXPECT_TRUE(etest::CaptureBookState(E()) == empty) << etest::Diff(etest::CaptureBookState(E()), empty);
        EXPECT_TRUE(ElementFiles(ElementHomeFolder(), id).isEmpty());
        QFile::remove(source);
        E().Redo();
        EXPECT_TRUE(etest::CaptureBookState(E()) == placed) << etest::Diff(etest::CaptureBookState(E()), placed);
        auto *back = dynamic_cast<TFBImageObject *>(E().FindObjectOnSpread(id));
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->IsEmpty());
    }
}

} // namespace
