// Page alignment, switch and pivot, e-mail field, paint panel and the
// Chinese font adjustment.

#include "controls/misc/page_alignment.h"
#include "controls/misc/zu_email_edit.h"
#include "controls/misc/zu_paint_panel.h"
#include "controls/misc/zu_switch.h"
#include "controls/tests/widget_events.h"
#include "core/i18n/message_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ctest;

namespace {

TEST(PageAlignment, SpreadSizeFollowsThePage) {
    TZuPageAlignment a;
    EXPECT_EQ(a.size(), QSize(40, 40));
    EXPECT_EQ(a.Alignment(), 0);
    EXPECT_EQ(a.WidthMM(), 211);
    EXPECT_EQ(a.HeightMM(), 303);
    a.resize(80, 40);
    EXPECT_EQ(a.HeightPX(), 40);
    EXPECT_EQ(a.WidthPX(), 2 * 28);
    a.SetWidthMM(400);
    EXPECT_EQ(a.WidthMM(), 400);
    EXPECT_EQ(a.WidthPX(), 80);
    EXPECT_EQ(a.HeightPX(), 30);
}

// The right page is the left one mirrored inside the spread's bitmap, and
// its handles are hit where they are drawn.
TEST(PageAlignment, RightPageMirrorsTheLeftAndIsHitWhereDrawn) {
    TZuPageAlignment a;
    a.resize(100, 50);
    a.SetAlignment(3);
    const QImage spread = a.SpreadImage();
    ASSERT_EQ(spread.size(), QSize(a.WidthPX(), a.HeightPX()));
    const int w = spread.width();
    for (int y = 0; y < spread.height(); ++y)
        for (int x = 0; x < w / 2 - 2; ++x) // the spine and its white lines stand apart
            ASSERT_EQ(spread.pixel(x, y), spread.pixel(w - 1 - x, y)) << x << "," << y;
    // The selected handle: filled on both pages, its line in red to the spine.
    const QPoint left = a.HandleCentre(3, false), right = a.HandleCentre(3, true);
    EXPECT_EQ(spread.pixel(left), qRgb(0x21, 0x21, 0x18));
    EXPECT_EQ(spread.pixel(right), qRgb(0x21, 0x21, 0x18));
    EXPECT_EQ(spread.pixel(left.x() + 4, left.y()), qRgb(255, 0, 0));
    EXPECT_EQ(spread.pixel(w / 2, 10), qRgb(0xEA, 0xEA, 0xEA));

    int changes = 0;
    QObject::connect(&a, &TZuPageAlignment::OnChange, [&] { ++changes; });
    const QPoint origin = a.SpreadOrigin();
    // The top-right handle of the right page is the outer top corner.
    Click(&a, origin + a.HandleCentre(0, true) + QPoint(3, -3));
    EXPECT_EQ(a.Alignment(), 0);
    Click(&a, origin + a.HandleCentre(4, true));
    EXPECT_EQ(a.Alignment(), 4);
    Click(&a, origin + a.HandleCentre(4, false) + QPoint(-4, 4));
    EXPECT_EQ(changes, 2); // the same handle again changes nothing
    Click(&a, origin + QPoint(a.WidthPX() / 4, a.HeightPX() / 3));
    EXPECT_EQ(a.Alignment(), 4);
    EXPECT_EQ(a.HandleAt(origin + a.HandleCentre(6, true) + QPoint(5, 0)), -1);
}

TEST(Switch, CyclesThroughItsStatesAndDrawsTheFrame) {
    TZuSwitch s;
    EXPECT_EQ(s.size(), QSize(32, 32));
    s.SetNumGlyphs(3);
    int switched = 0;
    QObject::connect(&s, &TZuSwitch::OnSwitched, [&] { ++switched; });
    std::vector<int> states;
    for (int i = 0; i < 4; ++i) {
        Click(&s, {5, 5});
        states.push_back(s.State());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(switched, 4);
    s.SetNumGlyphs(0);
    EXPECT_EQ(s.NumGlyphs(), 1);

    // Three 4 x 4 frames, keyed by the top-left pixel.
    QImage strip(12, 4, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 255));
    strip.setPixel(5, 1, qRgb(0, 0, 255));
    s.SetNumGlyphs(3);
    s.SetState(1);
    s.SetGlyphs(strip);
    QImage shot(32, 32, QImage::Format_RGB32);
    shot.fill(Qt::white);
    s.render(&shot, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 255, 255)); // the key colour stays out
}

TEST(Pivot, SpotsSetTheirStateAndOtherPressesDoNothing) {
    TZuPivot p;
    EXPECT_EQ(p.NumGlyphs(), 9);
    const QPoint corners[9] = {{13, 13}, {3, 3}, {13, 3}, {23, 3}, {23, 13}, {23, 23}, {13, 23}, {3, 23}, {3, 13}};
    for (int state = 8; state >= 0; --state) {
        Click(&p, corners[state] + QPoint(6, 6));
        EXPECT_EQ(p.State(), state);
    }
    p.SetState(4);
    Click(&p, {11, 11});
    Click(&p, {31, 31});
    EXPECT_EQ(p.State(), 4);
}

// Addresses of RFC 3696 section 3 and the field's own rules: quoted or
// escaped local parts and their special characters are beyond what the
// field takes.
TEST(EmailEdit, ValidityTable) {
    const struct {
        const char *address;
        bool valid;
    } cases[] = {
        {"user@example.com", true},
        {"_somename@example.com", true},
        {"a.b-c_d@mail.example.co", true},
        {"x@ex.photos", true},             // a last part longer than four letters
        {"x@ex.de", true},
        {"Abc\\@def@example.com", false},
        {"Fred\\ Bloggs@example.com", false},
        {"Joe.\\\\Blow@example.com", false},
        {"\"Abc@def\"@example.com", false},
        {"\"Fred Bloggs\"@example.com", false},
        {"customer/department=shipping@example.com", false},
        {"$A12345@example.com", false},
        {"!def!xyz%abc@example.com", false},
        {"user@example", false},           // no full stop after the at sign
        {"user@e.c", false},               // three characters after the at sign
        {"user@.example.com", false},
        {"user..name@example.com", false},
        {"user@example..com", false},
        {"@example.com", false},
        {"user.example.com", false},
        {"a@b@example.com", false},        // exactly one at sign
        {"user@example.c", false},
        {"user@example.c0m", false},       // the last part is letters only
        {"user@example.com.", false},
        {"user@example.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc", true},
        {"user@example.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TZuEmailEdit::IsValidEmail(QString::fromLatin1(c.address)), c.valid) << c.address;
}

// Answers the message dialogs a test runs into, and counts them.
class ScriptedDialogs : public TMessageDialogHost {
public:
    ScriptedDialogs() { SetMessageDialogHost(this); }
    ~ScriptedDialogs() override { SetMessageDialogHost(nullptr); }
    TMessageDialogResult Run(const TMessageDialogRequest &r) override {
        requests.push_back(r);
        TMessageDialogResult result;
        result.ModalResult = mrOk;
        result.EditText = typed;
        return result;
    }
    QString typed;
    std::vector<TMessageDialogRequest> requests;
};

TEST(EmailEdit, TypingAndPastingTakeOnlyAddressCharacters) {
    TZuEmailEdit e;
    BeepCounter beeps;
    Type(&e, QStringLiteral("Ann Lee+1@Ex.com"));
    EXPECT_EQ(e.text(), QStringLiteral("annlee1@ex.com"));
    EXPECT_EQ(beeps.Count(), 0); // dropped silently
    e.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("a b@c.de"));
    e.GuardedPaste();
    EXPECT_EQ(e.text(), QString());
    EXPECT_EQ(beeps.Take(), 1);
    QGuiApplication::clipboard()->setText(QStringLiteral("Bob@Example.ORG"));
    e.GuardedPaste();
    EXPECT_EQ(e.text(), QStringLiteral("bob@example.org"));
    EXPECT_EQ(beeps.Count(), 0);
}

TEST(EmailEdit, LeavingConfirmsOnceAndRefusesOnFailure) {
    ScriptedDialogs dialogs;
    TZuEmailEdit e;
    e.MessageCompare = QStringLiteral("Type it again");
    e.MessageError = QStringLiteral("Not a valid address");
    int changes = 0;
    QObject::connect(&e, &TZuEmailEdit::OnChange, [&] { ++changes; });
    FocusIn(&e);
    e.setText(QStringLiteral("ann@example.com"));
    // Retyped in capitals: compared in lower case.
    dialogs.typed = QStringLiteral("Ann@Example.COM");
    changes = 0;
    EXPECT_TRUE(e.CheckOnExit());
    EXPECT_TRUE(e.Valid());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].Msg, QStringLiteral("Type it again"));
    EXPECT_EQ(dialogs.requests[0].Style, int(dsEdit));
    // Left again unchanged: no second check.
    EXPECT_TRUE(e.CheckOnExit());
    EXPECT_EQ(dialogs.requests.size(), 1u);

    // Retyped differently: the error, an empty field, and the focus stays.
    e.setText(QStringLiteral("bob@example.com"));
    EXPECT_FALSE(e.Valid());
    dialogs.typed = QStringLiteral("bob@example.co");
    EXPECT_FALSE(e.CheckOnExit());
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[2].Msg, QStringLiteral("Not a valid address"));
    EXPECT_EQ(dialogs.requests[2].DlgType, int(mtError));
    EXPECT_EQ(e.text(), QString());
    EXPECT_FALSE(e.Valid());

    // An invalid address is refused without asking to retype it.
    e.setText(QStringLiteral("bob@example"));
    EXPECT_FALSE(e.CheckOnExit());
    EXPECT_EQ(dialogs.requests.size(), 4u);

    // Without checks the flag only tells validity.
    e.CanCheck = false;
    e.setText(QStringLiteral("carl@example.net"));
    EXPECT_TRUE(e.CheckOnExit());
    EXPECT_TRUE(e.Valid());
    EXPECT_EQ(dialogs.requests.size(), 4u);
}

TEST(EmailEdit, TheWindowLosingTheFocusIsNoLeaving) {
    ScriptedDialogs dialogs;
    TZuEmailEdit e;
    FocusIn(&e);
    e.setText(QStringLiteral("ann@example.com"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(&e, &away);
    EXPECT_TRUE(dialogs.requests.empty());
    FocusOut(&e);
    EXPECT_EQ(dialogs.requests.size(), 1u);
}

TEST(PaintPanel, OwnerDrawsFirstThenBevelsAndCaption) {
    TZuPaintPanel panel;
    panel.resize(120, 40);
    panel.SetCaption(QStringLiteral("Nothing here"));
    panel.SetBevelOuter(bvLowered);
    panel.SetBorderWidth(2);
    std::vector<QString> order;
    panel.OnDraw = [&](TZuPaintPanel *, QPainter &p) {
        order.push_back("draw");
        p.fillRect(QRect(0, 0, 120, 40), Qt::yellow);
    };
    QImage shot(120, 40, QImage::Format_RGB32);
    shot.fill(Qt::white);
    panel.render(&shot);
    EXPECT_EQ(order, std::vector<QString>{"draw"});
    EXPECT_EQ(shot.pixel(0, 0), panel.palette().color(QPalette::Mid).rgb());      // the lowered bevel
    EXPECT_EQ(shot.pixel(119, 39), panel.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(shot.pixel(2, 20), panel.palette().color(QPalette::Window).rgb()); // the border
    EXPECT_EQ(shot.pixel(60, 3), qRgb(255, 255, 0));                              // drawn, not filled over
    EXPECT_EQ(panel.InnerRect(), QRect(3, 3, 114, 34));
    bool text = false;
    const QRect band = panel.CaptionRect();
    for (int x = band.left(); x <= band.right(); ++x)
        for (int y = band.top(); y <= band.bottom(); ++y)
            text |= shot.pixel(x, y) != qRgb(255, 255, 0);
    EXPECT_TRUE(text);
}

TEST(AdjustChineseFonts, OnlyForChineseLanguages) {
    QLabel a, b;
    QFont f = a.font();
    f.setBold(true);
    f.setItalic(true);
    f.setPointSize(14);
    a.setFont(f);
    b.setFont(f);
    AdjustChineseFonts(QStringLiteral("HEBREW"), {&a, &b}, cfNoStyle | cfSize8);
    EXPECT_TRUE(a.font().bold());
    EXPECT_EQ(a.font().pointSize(), 14);
    AdjustChineseFonts(QStringLiteral("simpchinese"), {&a}, cfNoStyle);
    EXPECT_FALSE(a.font().bold());
    EXPECT_FALSE(a.font().italic());
    EXPECT_EQ(a.font().pointSize(), 14);
    AdjustChineseFonts(QStringLiteral("TradChinese"), {&b, nullptr}, cfSize8);
    EXPECT_TRUE(b.font().bold());
    EXPECT_EQ(b.font().pointSize(), 8);
}

} // namespace
