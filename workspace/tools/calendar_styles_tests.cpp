// Calendar styles on the demo calendar: the thumbnails of the style
// browser, the tools panel's choice restyling every calendar (one undo step,
// kept when the calendar is saved and opened again), and a damaged style
// refused with its message.

#include "workspace/tools/calendar_styles.h"

#include "controls/buttons/zu_buttons.h"
#include "controls/library/zu_lib_browser.h"
#include "core/environment/placeholders.h"
#include "core/formats/library_io.h"
#include "document/files/tests/demo_requests.h"
#include "document/elements/clipart_object.h"
#include "document/elements/object_kinds.h"
#include "document/model/object_ini.h"
#include "graphics/script/zu_svg.h"
#include "platform/graphics32/bitmap32.h"
#include "workspace/tests/main_window_fixture.h"
#include "workspace/tools/fm_tools.h"

#include <QBuffer>
#include <QComboBox>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// The calendar drawing of the demo style keeps its band in this colour;
// the demo library's "sunset" style paints it orange.
const QString kHarbourBand = QStringLiteral("#1d3557");
const QString kSunsetBand = QStringLiteral("#e76f51");

std::unique_ptr<TZuClipart> Drawing(int W, int H) {
    const QByteArray xml = QStringLiteral("<svg width=\"%1\" height=\"%2\"><style>\n.a{fill:#ff0000;}\n</style>"
                                          "<rect class=\"a\" x=\"0\" y=\"0\" width=\"%1\" height=\"%2\"/></svg>")
                               .arg(W)
                               .arg(H)
                               .toUtf8();
    auto clip = std::make_unique<TZuClipart>();
    QBuffer b;
    b.setData(xml);
    b.open(QIODevice::ReadOnly);
    clip->LoadFromStream(b);
    return clip;
}

// The thumbnail: fitted into 96 x 48, raised to 48 high; the drawing shows
// the style while it is drawn and has its own back afterwards.
TEST(CalendarStyleRules, ThumbnailSizeStyleAndRestore) {
    const struct {
        int w, h;
        QSize size;
    } cases[] = {
        {420, 297, {68, 48}},  // a calendar page: fitted by height
        {400, 100, {192, 48}}, // wide: 96 x 24 raised to 48 high
        {100, 400, {12, 48}},
        {400, 0, {0, 0}}, // no height: no picture
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        std::unique_ptr<TZuClipart> d = Drawing(c.w, c.h);
        const QString own = d->GetStyleSheetsText();
        const QImage thumb = CalendarStyleThumbnail(*d, QStringLiteral(".a{fill:#0000ff;}"));
        EXPECT_EQ(thumb.size(), c.size);
        EXPECT_EQ(d->GetStyleSheetsText(), own);
        if (thumb.isNull())
            continue;
        const QRgb centre = thumb.pixel(thumb.width() / 2, thumb.height() / 2);
        EXPECT_GT(qBlue(centre), 200) << "drawn in the style";
        EXPECT_LT(qRed(centre), 60);
    }
    // The checkerboard shows where the drawing is not: 4-pixel cells of white
    // and light grey.
    std::unique_ptr<TZuClipart> none = Drawing(400, 100);
    none->SetStyleSheetsText(QStringLiteral(".a{fill:none;}"));
    const QImage board = CalendarStyleThumbnail(*none, QStringLiteral(".a{fill:none;}"));
    ASSERT_EQ(board.size(), QSize(192, 48));
    EXPECT_EQ(board.pixel(0, 0), 0xFFCCCCCCu);
    EXPECT_EQ(board.pixel(3, 3), 0xFFCCCCCCu);
    EXPECT_EQ(board.pixel(4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(board.pixel(4, 4), 0xFFCCCCCCu);
}

class CalendarStyles : public wtest::MainWindowTest {
protected:
    void PrepareSettings(TZuMemIniFile &Ini) override {
        Ini.WriteString(QStringLiteral("messages"), QStringLiteral("zuoreminder"), QStringLiteral("0"));
    }
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        TZuNewData d = etest::DemoCalendarRequest(0);
        ASSERT_TRUE(M().NewProject(d)) << E().LastError.toStdString();
        tools_ = M().findChild<TfmTools *>(QStringLiteral("Tools"));
        ASSERT_NE(tools_, nullptr);
        // Every month's layout carries a calendar; one more on the first two
        // months, drawn from the style's calendar.
        const qsizetype fromLayouts = Calendars().size();
        ASSERT_GE(fromLayouts, 12);
        for (int spread : {1, 2}) {
            E().Navigate(spread);
            ASSERT_NE(E().ObjectAdd(otCalendarium, ExpandPath(QStringLiteral("{styledir}/calendar.clp")), -10000,
                                    -10000, 146, 103, 0, 0),
                      nullptr);
        }
        ASSERT_EQ(Calendars().size(), fromLayouts + 2);
    }
    QStringList Calendars() {
        QStringList ids;
        for (TFBObjectIni *ini : E().AllRecords())
            if (ini->ObjectType == otCalendarium)
                ids << ini->Id;
        return ids;
    }
    // The first calendar, selected on its spread, the panel refreshed.
    TFBCalendariumObject *SelectCalendar() {
        const QString id = Calendars().value(0);
        for (int i = 0; i < int(E().Spreads.size()); ++i) {
            E().Navigate(i);
            if (auto *c = dynamic_cast<TFBCalendariumObject *>(E().FindObjectOnSpread(id))) {
                E().SetSelectedObject(c);
                tools_->UpdateFromSelection();
                return c;
            }
        }
        return nullptr;
    }
    // The style sheets of every calendar, as drawn now.
    QStringList Styles() {
        QStringList out;
        for (const QString &id : Calendars()) {
            for (int i = 0; i < int(E().Spreads.size()); ++i) {
                E().Navigate(i, false);
                if (auto *c = dynamic_cast<TFBCalendariumObject *>(E().FindObjectOnSpread(id))) {
                    out << c->Clipart->GetStyleSheetsText();
                    break;
                }
            }
        }
        return out;
    }
    template <class T> T *C(const char *name) {
        T *w = tools_->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Opens the style button's browser; Pick chooses the entry of that name
    // and notes what the browser listed.
    void Browse(QWidget *Button, const std::function<void()> &Click, const QString &Pick) {
        listed_.clear();
        thumbs_.clear();
        // The panel lets pending events run before it drops the browser:
        // look until it is there.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this, Pick, &poll] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *browser = qobject_cast<TZuLibBrowser *>(w); browser && browser->isVisible()) {
                    poll.stop();
                    for (int i = 0; i < browser->ItemCount(); ++i) {
                        listed_ << browser->Item(i)->Name;
                        thumbs_ << browser->Item(i)->Thumbnail;
                    }
                    browser->ELVItemClick(int(listed_.indexOf(Pick)));
                    if (browser->isVisible())
                        browser->close();
                }
        });
        poll.start(10);
        Q_UNUSED(Button);
        Click();
    }
    TfmTools *tools_ = nullptr;
    QStringList listed_;
    QList<QImage> thumbs_;
};

// The browser lists the demo styles, each thumbnail the calendar in that
// style; "sunset" restyles every calendar in one undo step, the button
// shows it, and the calendar keeps it through save and open.
TEST_F(CalendarStyles, ToolsPanelChoiceRestylesTheCalendars) {
    HandleModals();
    TFBCalendariumObject *calendar = SelectCalendar();
    ASSERT_NE(calendar, nullptr);
    auto *tabs = C<QTabWidget>("PageControl");
    ASSERT_TRUE(tabs->isTabVisible(tpCalendar));
    auto *button = C<TZuDropDownButton>("sbtCalStyle");
    ASSERT_TRUE(button->isEnabled());
    const QImage before = button->Preview();
    EXPECT_FALSE(before.isNull()) << "the button shows the calendar";
    const QStringList styles = Styles();
    for (const QString &s : styles)
        ASSERT_TRUE(s.contains(kHarbourBand)) << s.toStdString();

    ASSERT_NE(SelectCalendar(), nullptr);
    Browse(button, [button] { button->OnClick(button); }, QStringLiteral("sunset"));
    EXPECT_EQ(listed_, (QStringList{QStringLiteral("harbour"), QStringLiteral("sunset"), QStringLiteral("forest")}));
    ASSERT_EQ(thumbs_.size(), 3);
    for (const QImage &t : thumbs_)
        EXPECT_EQ(t.height(), 48);
    EXPECT_NE(thumbs_[0], thumbs_[1]) << "each thumbnail in its own style";
    EXPECT_NE(thumbs_[1], thumbs_[2]);
    for (const QString &s : Styles())
        EXPECT_TRUE(s.contains(kSunsetBand)) << s.toStdString();
    calendar = SelectCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_NE(button->Preview(), before) << "the button shows the new style";
    // The drawing's clip file takes the style too.
    TZuClipart stored;
    stored.LoadFromFile(calendar->HomeFile(QStringLiteral(".clp")));
    EXPECT_TRUE(stored.GetStyleSheetsText().contains(kSunsetBand));

    E().Undo();
    EXPECT_EQ(Styles(), styles);
    E().Redo();
    for (const QString &s : Styles())
        EXPECT_TRUE(s.contains(kSunsetBand));

    // Saved, closed and opened again, the calendars are drawn in it.
    const QString file = Path(QStringLiteral("Projects/Calendar.vbk"));
    fileAnswers << file;
    ASSERT_EQ(M().SaveProject(2), spDone);
    ASSERT_TRUE(QFileInfo::exists(file));
    TZuNewData open;
    open.FileName = file;
    ASSERT_TRUE(M().OpenProject(open, false));
    ASSERT_FALSE(Calendars().isEmpty());
    for (const QString &s : Styles())
        EXPECT_TRUE(s.contains(kSunsetBand)) << s.toStdString();
}

// A picture text for one calendar only (the user's single-calendar edit):
// that calendar takes it, the others keep theirs, one Undo gives it back.
TEST_F(CalendarStyles, OneCalendarTakesItsOwnPicture) {
    TFBCalendariumObject *calendar = SelectCalendar();
    ASSERT_NE(calendar, nullptr);
    const QStringList styles = Styles();
    calendar = SelectCalendar();
    E().CalendarCommand(2, u'|' + QStringLiteral(".band{fill:#e76f51;}"), calendar);
    const QStringList after = Styles();
    ASSERT_EQ(after.size(), styles.size());
    EXPECT_TRUE(after[0].contains(kSunsetBand)) << after[0].toStdString();
    EXPECT_EQ(after.mid(1), styles.mid(1)) << "the other calendars keep their picture";
    E().Undo();
    EXPECT_EQ(Styles(), styles);
    // Without a calendar to take it, nothing happens.
    const qint32 undo = E().UndoState;
    E().CalendarCommand(2, u'|' + QStringLiteral(".band{fill:#000000;}"), nullptr);
    EXPECT_EQ(E().UndoState, undo);
    EXPECT_EQ(Styles(), styles);
}

// An entry whose text does not decipher is refused with the translated
// message; the calendars keep their style and no undo step is made.
TEST_F(CalendarStyles, DamagedStyleIsRefusedWithItsMessage) {
    TFBCalendariumObject *calendar = SelectCalendar();
    ASSERT_NE(calendar, nullptr);
    const QString styledir = ExpandPath(QStringLiteral("{styledir}"));
    const auto restore = qScopeGuard(
        [styledir] { RegisterVirtualPath(QStringLiteral("styledir"), styledir, 0); });
    QByteArray broken = MakeDataTextEntry("STY ", "broken", ".band{fill:#000000;}");
    broken[broken.size() - 3] = char(broken[broken.size() - 3] ^ 0x55);
    const QByteArray library = QByteArray("LIB ") + QByteArray(4, '\0') + QByteArray("\x01\x00", 2) + broken +
                               MakeDataTextEntry("STY ", "good", ".band{fill:#00ff00;}");
    QDir().mkpath(Path(QStringLiteral("style")));
    vtest::WriteFileBytes(Path(QStringLiteral("style/calendar.sty")), library);
    RegisterVirtualPath(QStringLiteral("styledir"), Path(QStringLiteral("style")), 0);

    const QStringList styles = Styles();
    calendar = SelectCalendar();
    const qint32 undo = E().UndoState;
    const bool modified = E().Modified;
    auto *button = C<TZuDropDownButton>("sbtCalStyle");
    Browse(button, [button] { button->OnClick(button); }, QStringLiteral("broken"));
    EXPECT_EQ(listed_, (QStringList{QStringLiteral("broken"), QStringLiteral("good")}));
    EXPECT_TRUE(thumbs_.value(0).isNull()) << "no thumbnail for the damaged entry";
    EXPECT_FALSE(thumbs_.value(1).isNull());
    ASSERT_EQ(dialogs_.shown.size(), 1);
    EXPECT_TRUE(dialogs_.shown[0].startsWith(QStringLiteral("The calendar style could not be read:")))
        << dialogs_.shown[0].toStdString();
    EXPECT_EQ(Styles(), styles);
    EXPECT_EQ(E().UndoState, undo) << "nothing was sent";
    EXPECT_EQ(E().Modified, modified);
}

} // namespace
