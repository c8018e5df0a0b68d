// A photo book from nothing, in English and in Hebrew (whose windows are
// mirrored): the start assistant makes a new book of the demo product; the
// quick assistant takes 24 generated photographs from the user's pictures
// folder, one turned, and the auto-fill fills the pages. On the cover a
// Hebrew and an English paragraph are written in the text editor, the
// misspelt word (underlined by the edition's hunspell dictionary) corrected
// from the editor's pop-up menu; a pasted picture gets a frame from the
// tools panel and the cover's photograph picks it up; a clip art from the
// image browser is coloured anew in the style editor. The next page's
// photograph is cropped and its red eyes taken out in the image editor.
// Ctrl+S saves under a typed name, File > Exit ends the program. Python's
// zipfile and configparser read the saved book: the photographs, the
// text's rich text, the cropped picture, the clip art's colours and the
// two frames.

#include "app/tests/journeys/journey_fixture.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QThread>

#include <algorithm>
#include <functional>

namespace vjourney {
namespace {

constexpr int kPhotos = 24;
// Every photograph's red eyes; the crop (left, top, width, height) has them
// in the middle, where the image editor's red-eye frame first lies.
const QPoint kEyes[] = {{380, 330}, {420, 330}};
const QRect kCrop(100, 105, 600, 450);

class NewBookJourney : public JourneyOnScreen {
protected:
    // The quick assistant's state: "quick", pictures listed, whether the
    // listing runs, pictures collected, page.
    // True once Done holds for it.
    bool WaitQuick(const std::function<bool(const QStringList &)> &done) {
        return !app_->AskUntil({QStringLiteral("quick")}, QStringLiteral("quick"), done).isEmpty();
    }
    // Numbered photographs (so many white discs in two rows along the top)
    // with a pair of red eyes at kEyes, in the folder the desktop names the
    // user's pictures.
    void MakePhotos() {
        const QString photos = inst_.Folder() + QStringLiteral("/Photos");
        ASSERT_TRUE(QDir().mkpath(photos));
        for (int i = 1; i <= kPhotos; ++i) {
            QStringList args{QStringLiteral("-size"), QStringLiteral("800x600"),
                             QStringLiteral("gradient:hsl(%1,60%,70%)-hsl(%2,60%,40%)")
                                 .arg(90 + i * 9)
                                 .arg(130 + i * 9),
                             QStringLiteral("-fill"), QStringLiteral("white")};
            for (int d = 0; d < i; ++d)
                args << QStringLiteral("-draw")
                     << QStringLiteral("circle %1,%2 %1,%3")
                            .arg(40 + d % 12 * 65)
                            .arg(50 + d / 12 * 80)
                            .arg(25 + d / 12 * 80);
            args << QStringLiteral("-fill") << QStringLiteral("rgb(230,0,0)");
            for (const QPoint &eye : kEyes)
                args << QStringLiteral("-draw")
                     << QStringLiteral("circle %1,%2 %1,%3")
                            .arg(eye.x())
                            .arg(eye.y())
                            .arg(eye.y() - 9);
            args << photos + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            ASSERT_EQ(vtest::RunTool(QStringLiteral("convert"), args).exitCode, 0);
        }
        const QString config = inst_.Environment().value(QStringLiteral("XDG_CONFIG_HOME"));
        ASSERT_TRUE(QDir().mkpath(config));
        vtest::WriteFileBytes(config + QStringLiteral("/user-dirs.dirs"),
                              "XDG_PICTURES_DIR=\"" + photos.toUtf8() + "\"\n");
    }
    // The start assistant's new photo book: the first product, its first
    // format, the lay-flat notice; the book is shown.
    void NewBook() {
        const QString form = app_->WaitWindow(QStringLiteral("frmAssistant"), 60000);
        ASSERT_FALSE(form.isEmpty()) << app_->Transcript().toStdString();
        Shot(form, QStringLiteral("new-book-1-assistant"));
        Press(form, QStringLiteral("sbtNew"));
        // The product list has the keys; Home takes its first product, the
        // photo book, however often a slow key repeats.
        vtest::Key(form, QStringLiteral("Home"));
        Press(form, QStringLiteral("btOK"));
        Press(form, QStringLiteral("btOK"));
        // The first format's lay-flat limit from the edition's price list;
        // a book made without it fails here, not after the waits for it.
        const QStringList notice = app_->AskUntil(
            {QStringLiteral("modal")}, QStringLiteral("modal"),
            [](const QStringList &m) { return m.size() == 3 && m[1] != u"frmAssistant"; }, 120000, 250);
        ASSERT_EQ(notice.value(1), QStringLiteral("MessageForm"))
            << "no lay-flat notice after Create\n" << app_->Transcript().toStdString();
        Shot(notice[2], QStringLiteral("new-book-2-layflat"));
        vtest::Key(notice[2], QStringLiteral("Return"));
        const QStringList result = app_->WaitLine(QStringLiteral("assistant-result"), 60000);
        ASSERT_GE(result.size(), 2) << app_->Transcript().toStdString();
        WaitPageView();
        Ready();
        ShootPage(QStringLiteral("new-book-3-empty"));
    }
    // Every photo collected by the quick assistant of the Edit menu, the
    // first turned once with the button over it; the auto-fill fills the book.
    void FillFromPhotos() {
        const QString quick =
            FromMenu(QStringLiteral("mnuEdit"), QStringLiteral("mnuEditQuickAssistant"),
                     QStringLiteral("frmQuickAssistant"));
        ASSERT_FALSE(quick.isEmpty()) << app_->Transcript().toStdString();
        Press(quick, QStringLiteral("btNext"));
        ASSERT_TRUE(WaitQuick([](const QStringList &q) {
            return q.value(1).toInt() == kPhotos && q.value(2) == u"0";
        })) << app_->Transcript().toStdString();
        Press(quick, QStringLiteral("Images"));
        vtest::Key(quick, QStringLiteral("ctrl+a"));
        Press(quick, QStringLiteral("tbAdd"));
        ASSERT_TRUE(WaitQuick([](const QStringList &q) { return q.value(3).toInt() == kPhotos; }))
            << app_->Transcript().toStdString();
        const QStringList turn =
            Ask({QStringLiteral("quickturn"), QStringLiteral("0"), QStringLiteral("1")},
                QStringLiteral("quickturn"));
        ASSERT_EQ(turn.size(), 6) << app_->Transcript().toStdString();
        vtest::MouseMove(quick, turn[1].toInt(), turn[2].toInt());
        QThread::msleep(vtest::ScaledWaitMs(200));
        vtest::MouseMove(quick, turn[3].toInt(), turn[4].toInt());
        QThread::msleep(vtest::ScaledWaitMs(200));
        vtest::Click(quick, turn[3].toInt(), turn[4].toInt());
        QThread::msleep(vtest::ScaledWaitMs(500));
        Shot(quick, QStringLiteral("new-book-4-photos"));
        Press(quick, QStringLiteral("btNext"));
        ASSERT_TRUE(WaitQuick([](const QStringList &q) { return q.value(4) == u"2"; }))
            << app_->Transcript().toStdString();
        Shot(quick, QStringLiteral("new-book-5-templates"));
        Press(quick, QStringLiteral("btNext"));
        Ready();
        ShootPage(QStringLiteral("new-book-6-filled"));
        ASSERT_EQ(State().value(2), QStringLiteral("1")) << "the filled book is modified";
    }
    QString SelectedId() {
        return Ask({QStringLiteral("selectedid")}, QStringLiteral("selectedid")).value(1);
    }
    // The centre of the shown spread's Index-th element of Kind ("picture", "text").
    QPoint Element(int index, const QString &kind) {
        const QStringList r = Ask({QStringLiteral("element"), QString::number(index), kind},
                                  QStringLiteral("element"));
        return {r.value(1).toInt(), r.value(2).toInt()};
    }
    // Selects the element at At with a click; its id.
    QString Select(const QPoint &at) {
        vtest::Click(main_, at.x(), at.y());
        Ready();
        return SelectedId();
    }
    void ToolsTab(int index) {
        const QStringList t = Ask(
            {QStringLiteral("tab"), QStringLiteral("Tools/PageControl"), QString::number(index)},
            QStringLiteral("tab"));
        ASSERT_EQ(t.size(), 7) << app_->Transcript().toStdString();
        vtest::Click(main_, t[2].toInt() + t[4].toInt() / 2, t[3].toInt() + t[5].toInt() / 2);
        Ready();
    }
    // The frame row of the tools panel's effects page: the first frame of
    // its chooser on the picture at First; the picture at Second picks it
    // up through the row's menu.
    void FrameAndPickUp(const QPoint &first, const QPoint &second) {
        ToolsTab(7);
        const QStringList chooser =
            Ask({QStringLiteral("geometry"), QStringLiteral("fmEffect3/sbtEffect")},
                QStringLiteral("geometry"));
        ASSERT_EQ(chooser.size(), 7) << app_->Transcript().toStdString();
        // The arrow is the pair's last 16 pixels, its first ones right to left.
        const int arrowX =
            Hebrew() ? chooser[2].toInt() + 8 : chooser[2].toInt() + chooser[4].toInt() - 8;
        const int mainX = Hebrew() ? chooser[2].toInt() + 16 + (chooser[4].toInt() - 16) / 2
                                   : chooser[2].toInt() + (chooser[4].toInt() - 16) / 2;
        const int y = chooser[3].toInt() + chooser[5].toInt() / 2;
        Select(first);
        vtest::Click(main_, mainX, y);
        const QString browser = app_->WaitWindow(QStringLiteral("ZuLibBrowser"), 60000);
        ASSERT_FALSE(browser.isEmpty()) << app_->Transcript().toStdString();
        const QStringList frame =
            Ask({QStringLiteral("popupitem"), QStringLiteral("0")}, QStringLiteral("popupitem"));
        ASSERT_EQ(frame.size(), 7) << app_->Transcript().toStdString();
        Shot(browser, QStringLiteral("new-book-8-frames"));
        vtest::Click(frame[6], frame[2].toInt() + frame[4].toInt() / 2,
                     frame[3].toInt() + frame[5].toInt() / 2);
        Ready();
        Select(second);
        vtest::Click(main_, arrowX, y);
        const QString menu = app_->WaitWindow(QStringLiteral("EffectMenu"), 60000);
        ASSERT_FALSE(menu.isEmpty()) << app_->Transcript().toStdString();
        const QStringList pick = Ask({QStringLiteral("menuitem"), QStringLiteral("Tag:257")},
                                     QStringLiteral("menuitem"));
        ASSERT_EQ(pick.size(), 7) << app_->Transcript().toStdString();
        Shot(QStringLiteral("new-book-8-pick-up"));
        vtest::Click(pick[6], pick[2].toInt() + pick[4].toInt() / 2,
                     pick[3].toInt() + pick[5].toInt() / 2);
        Ready();
        Select(first);
        ShootPage(QStringLiteral("new-book-8-framed"));
    }
    // The open text editor's plain text once Done holds for it (else as
    // it was last).
    QString EditorText(const std::function<bool(const QString &)> &done) {
        QString text;
        app_->AskUntil({QStringLiteral("text")}, QStringLiteral("text"), [&](const QStringList &t) {
            text = t.value(1);
            return done(text);
        }, 10000);
        return text;
    }
    // The text at At opened in the text editor with a double click; its
    // text replaced by a Hebrew and an English paragraph, the misspelt word
    // (underlined) corrected from the editor's pop-up menu; OK. The text
    // as it then is.
    QString WriteText(const QPoint &at, const QString &hebrew, const QString &english,
                      const QString &misspelt) {
        vtest::MouseMove(main_, at.x(), at.y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        const QString editor = WaitModal(QStringLiteral("frmTextEditor"), 60000);
        EXPECT_FALSE(editor.isEmpty()) << app_->Transcript().toStdString();
        if (editor.isEmpty())
            return {};
        vtest::Key(editor, QStringLiteral("ctrl+a"));
        vtest::Key(editor, QStringLiteral("Delete"));
        vtest::TypeText(editor, hebrew, 60);
        vtest::Key(editor, QStringLiteral("Return"));
        vtest::TypeText(editor, english, 60);
        const QString both =
            EditorText([&](const QString &t) { return t.contains(english) && t.contains(hebrew); });
        EXPECT_TRUE(both.contains(hebrew) && both.contains(english)) << both.toStdString();
        QThread::msleep(vtest::ScaledWaitMs(300));
        Shot(editor, QStringLiteral("new-book-7-text-misspelt"));
        // The pop-up over the misspelt word offers its corrections first.
        const int index = both.indexOf(misspelt);
        EXPECT_GE(index, 0);
        const QStringList caret = Ask({QStringLiteral("textcaret"), QString::number(index + 2)},
                                      QStringLiteral("textcaret"));
        EXPECT_EQ(caret.size(), 4) << app_->Transcript().toStdString();
        vtest::Click(editor, caret.value(1).toInt(), caret.value(2).toInt());
        vtest::Click(editor, caret.value(1).toInt(), caret.value(2).toInt(), 3);
        const QStringList item =
            app_->AskUntil({QStringLiteral("menuitem"), QStringLiteral("Tag:768")}, QStringLiteral("menuitem"),
                           [](const QStringList &m) { return m.size() == 7; }, 5000);
        EXPECT_EQ(item.size(), 7) << app_->Transcript().toStdString();
        if (item.size() != 7)
            return {};
        Shot(QStringLiteral("new-book-7-text-suggestions"));
        vtest::Click(item[6], item[2].toInt() + item[4].toInt() / 2,
                     item[3].toInt() + item[5].toInt() / 2);
        const QString corrected =
            EditorText([&](const QString &t) { return !t.contains(misspelt); });
        Shot(editor, QStringLiteral("new-book-7-text-corrected"));
        Press(editor, QStringLiteral("btOK"));
        // The other language's words are not in the dictionary: OK asks,
        // and this text is not to be checked.
        const QString ask = WaitModal(QStringLiteral("MessageForm"), 10000);
        if (!ask.isEmpty()) {
            Tick(ask, QStringLiteral("Radiobutton3"));
            Shot(ask, QStringLiteral("new-book-7-text-spelling"));
            Press(ask, QStringLiteral("OK"));
        }
        Ready();
        return corrected;
    }
    // Clicks the Index-th tab of the modal window's tab widget Name.
    void ModalTab(const QString &window, const QString &name, int index) {
        const QStringList t =
            Ask({QStringLiteral("tab"), name, QString::number(index)}, QStringLiteral("tab"));
        ASSERT_EQ(t.size(), 7) << app_->Transcript().toStdString();
        vtest::Click(window, t[2].toInt() + t[4].toInt() / 2, t[3].toInt() + t[5].toInt() / 2);
        vtest::SyncDisplay();
    }
    // Types Text into the named field of Window, replacing what it holds.
    void Field(const QString &window, const QString &name, const QString &text) {
        Press(window, name);
        vtest::Key(window, QStringLiteral("ctrl+a"));
        Type(window, text);
        vtest::Key(window, QStringLiteral("Tab"));
    }
    // The picture at At opened in the image editor with a double click:
    // cropped to kCrop with the crop page's fields, the red eyes taken out
    // with the red-eye tool's frame as it comes; OK.
    void EditPicture(const QPoint &at) {
        vtest::MouseMove(main_, at.x(), at.y());
        vtest::XDoTool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        const QString editor = WaitModal(QStringLiteral("frmImageEdit"), 60000);
        ASSERT_FALSE(editor.isEmpty()) << app_->Transcript().toStdString();
        ModalTab(editor, QStringLiteral("PageControl"), 0);
        Field(editor, QStringLiteral("seditCropLeft"), QString::number(kCrop.left()));
        Field(editor, QStringLiteral("seditCropTop"), QString::number(kCrop.top()));
        Field(editor, QStringLiteral("seditCropWidth"), QString::number(kCrop.width()));
        Field(editor, QStringLiteral("seditCropHeight"), QString::number(kCrop.height()));
        Shot(editor, QStringLiteral("new-book-10-crop"));
        Press(editor, QStringLiteral("sbtCropApply"));
        ModalTab(editor, QStringLiteral("PageControl"), 3);
        Press(editor, QStringLiteral("sbtRedEye"));
        QThread::msleep(vtest::ScaledWaitMs(300));
        Shot(editor, QStringLiteral("new-book-10-red-eye"));
        Press(editor, QStringLiteral("btActionApply"));
        QThread::msleep(vtest::ScaledWaitMs(300));
        Shot(editor, QStringLiteral("new-book-10-edited"));
        Press(editor, QStringLiteral("btApply"));
        Ready();
    }
    // The photographs' MD5 sums, in the collection's order.
    QStringList PhotoSums() {
        QStringList sums;
        for (int i = 1; i <= kPhotos; ++i)
            sums << QString::fromLatin1(
                QCryptographicHash::hash(
                    vtest::ReadFileBytes(
                        inst_.Folder() +
                        QStringLiteral("/Photos/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'))),
                    QCryptographicHash::Md5)
                    .toHex());
        return sums;
    }
    // The first clip art of the image browser's clip-art page inserted
    // with the page's insert button, coloured anew in the style editor
    // that the tools panel's edit button opens; its record id.
    QString ColourClipart() {
        const QStringList tab = Ask(
            {QStringLiteral("tab"), QStringLiteral("fmImageView/PageControl"), QStringLiteral("1")},
            QStringLiteral("tab"));
        EXPECT_EQ(tab.size(), 7) << app_->Transcript().toStdString();
        if (tab.size() != 7)
            return {};
        vtest::Click(main_, tab[2].toInt() + tab[4].toInt() / 2,
                     tab[3].toInt() + tab[5].toInt() / 2);
        Ready();
        const QStringList cell =
            app_->AskUntil({QStringLiteral("thumb"), QStringLiteral("LVC"), QStringLiteral("0")},
                           QStringLiteral("thumb"), [](const QStringList &t) { return t.size() == 7; }, 10000);
        EXPECT_EQ(cell.size(), 7) << app_->Transcript().toStdString();
        if (cell.size() != 7)
            return {};
        vtest::Click(main_, cell[2].toInt() + cell[4].toInt() / 2,
                     cell[3].toInt() + cell[5].toInt() / 2);
        const int before = State().value(5).toInt();
        Press(main_, QStringLiteral("fmImageView/tbInsert"));
        const int n = app_->AskUntil({QStringLiteral("state")}, QStringLiteral("state"), [&](const QStringList &st) {
                              return st.value(5).toInt() != before;
                          }, 10000).value(5, QString::number(before)).toInt();
        EXPECT_EQ(n, before + 1) << app_->Transcript().toStdString();
        Ready();
        const QString id = SelectedId();
        ShootPage(QStringLiteral("new-book-9-clip-art"));
        // The tools panel's clip-art page.
        ToolsTab(6);
        Press(main_, QStringLiteral("btClipartEdit"));
        const QString editor = WaitModal(QStringLiteral("frmStyleEditor"), 60000);
        EXPECT_FALSE(editor.isEmpty()) << app_->Transcript().toStdString();
        if (editor.isEmpty())
            return {};
        Tick(editor, QStringLiteral("chkbColorize"));
        QThread::msleep(vtest::ScaledWaitMs(500));
        Shot(editor, QStringLiteral("new-book-9-style-editor"));
        Press(editor, QStringLiteral("btOK"));
        Ready();
        ShootPage(QStringLiteral("new-book-9-coloured"));
        return id;
    }
    // Ctrl+S with the name typed into the save dialog.
    void SaveAs(const QString &book) {
        vtest::Key(main_, QStringLiteral("ctrl+s"));
        const QString save = app_->WaitWindow(QStringLiteral("ZuSaveDialog"), 60000);
        ASSERT_FALSE(save.isEmpty()) << app_->Transcript().toStdString();
        vtest::Key(save, QStringLiteral("ctrl+a"));
        Type(save, book);
        Shot(save, QStringLiteral("new-book-11-save"));
        vtest::Key(save, QStringLiteral("Return"));
        Ready();
        ASSERT_EQ(State().value(2), QStringLiteral("0")) << "still modified\n"
                                                         << app_->Transcript().toStdString();
        ASSERT_TRUE(QFileInfo(book).isFile());
    }
};

TEST_P(NewBookJourney, PhotoBookFromNothing) {
    VTEST_REQUIRE_TOOL("convert");
    // A step that fails ends the journey: the next ones would only wait
    // for what cannot come.
    ASSERT_NO_FATAL_FAILURE(MakePhotos());
    ASSERT_NO_FATAL_FAILURE(Start({}, true));
    ASSERT_NO_FATAL_FAILURE(NewBook());
    ASSERT_NO_FATAL_FAILURE(FillFromPhotos());

    // The cover's text.
    const QString hebrew = QStringLiteral("הקיץ שלנו בירושליים עם כל המשפחה");
    const QString english = QStringLiteral("Our summer hollidays with the whole family");
    const QString misspelt = Hebrew() ? QStringLiteral("ירושליים") : QStringLiteral("hollidays");
    const QString right = Hebrew() ? QStringLiteral("ירושלים") : QStringLiteral("holidays");
    const QString text = WriteText(Element(0, QStringLiteral("text")), hebrew, english, misspelt);
    EXPECT_TRUE(text.contains(right) && !text.contains(misspelt)) << text.toStdString();
    const QString textId = SelectedId();
    ShootPage(QStringLiteral("new-book-7-text"));

    // A second picture on the cover, pasted into a new box, framed from the
    // tools panel; the cover's photograph picks the frame up.
    const QPoint photo = Element(0, QStringLiteral("picture"));
    const QString photoId = Select(photo);
    ASSERT_NO_FATAL_FAILURE(AddPicture(QColor(200, 120, 40)));
    const QStringList added = Ask({QStringLiteral("selected")}, QStringLiteral("selected"));
    const QString addedId = SelectedId();
    ASSERT_FALSE(addedId.isEmpty());
    ASSERT_NE(addedId, photoId);
    ASSERT_NO_FATAL_FAILURE(FrameAndPickUp(QPoint(added.value(1).toInt() + added.value(3).toInt() / 2,
                                                  added.value(2).toInt() + added.value(4).toInt() / 2),
                                           photo));

    // A clip art on the cover in other colours than the demo edition's
    // drawing it came from (the drawing's file in the book is encrypted:
    // the program tells its style sheets).
    const QString clipId = ColourClipart();
    ASSERT_FALSE(clipId.isEmpty());
    const QString style =
        Ask({QStringLiteral("clipart"), clipId}, QStringLiteral("clipart")).value(1);
    const vtest::ToolResult colours = vtest::RunTool(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import re, sys\n"
                        "fills = lambda t: sorted(set(re.findall(r'#[0-9a-f]{6}', t.lower())))\n"
                        "book = fills(sys.argv[1])\n"
                        "source = fills(open(sys.argv[2]).read())\n"
                        "print(' '.join(book) + '|' + ' '.join(source))\n"
                        "sys.exit(0 if book and source and not set(source) & set(book) - "
                        "{'#ffffff'} else 1)\n"),
         style, vtest::SourcePath(QStringLiteral("edition/content/cliparts/heart.svg"))});
    EXPECT_EQ(colours.exitCode, 0) << colours.out.toStdString() << style.toStdString();

    // The first page's photograph cropped and without red eyes.
    Ask({QStringLiteral("next")}, QStringLiteral("spread"));
    Ready();
    const QString editedId = Select(Element(0, QStringLiteral("picture")));
    ASSERT_NO_FATAL_FAILURE(EditPicture(Element(0, QStringLiteral("picture"))));
    ShootPage(QStringLiteral("new-book-10-image"));

    const QString book = inst_.Folder() + QStringLiteral("/home/My first book %1.vbk").arg(Lang());
    ASSERT_NO_FATAL_FAILURE(SaveAs(book));
    EXPECT_EQ(Exit(), 0);

    // The quick assistant's first layout is one picture across a spread:
    // the book's 32 pages get a box on the cover, the first and the last
    // page and each of the 15 spreads between them, fewer boxes than
    // photographs. Every box holds one of the first photographs of the
    // collection, each once and as it was (right to left the pages' boxes
    // are filled in another order).
    constexpr int kBoxes = 18;
    const QStringList pictures = ProjectIni(
        book,
        QStringLiteral("for s in ini.sections():\n"
                       "    if s.split(';')[-2:-1] == ['img'] and s.split(';')[-1] not in args:\n"
                       "        picture = entry(s.split(';')[-1] + '.image')\n"
                       "        print(hashlib.md5(picture).hexdigest() if picture else 'empty')\n"),
        {addedId});
    QStringList sums = pictures, photos = PhotoSums().mid(0, std::min(kPhotos, kBoxes));
    sums.sort();
    photos.sort();
    ASSERT_EQ(pictures.size(), kBoxes);
    EXPECT_EQ(sums.join(u' '), photos.join(u' '));

    // The text's rich text (in the record, or in its side file: UTF-16
    // after a two-byte signature) holds both paragraphs, the word corrected.
    const QString plain =
        ProjectIni(book,
                   QStringLiteral(
                       "s = [s for s in ini.sections() if s.split(';')[-1] == args[0]][0]\n"
                       "d = ini[s].get('data', '')\n"
                       "if d.startswith('{'):\n"
                       "    name = d.replace('\\\\', '/').split('/')[-1]\n"
                       "    d = entry(name if name.endswith('.text') else name + "
                       "'.text')[2:].decode('utf-16-le')\n"
                       "cp = re.search(r'\\\\ansicpg(\\d+)', d)\n"
                       "enc = 'cp' + cp.group(1) if cp else 'cp1252'\n"
                       "d = re.sub(r\"\\\\u(-?\\d+) ?(\\\\'[0-9a-fA-F]{2}|\\?)?\", lambda m: "
                       "chr(int(m.group(1)) % 65536), d)\n"
                       "d = re.sub(r\"\\\\'([0-9a-fA-F]{2})\", lambda m: bytes([int(m.group(1), "
                       "16)]).decode(enc, 'replace'), d)\n"
                       "sys.stdout.buffer.write(d.replace('\\n', ' ').encode('utf-8'))\n"),
                   {textId})
            .join(u' ');
    QString hebrewRight = hebrew, englishRight = english;
    hebrewRight.replace(misspelt, right);
    englishRight.replace(misspelt, right);
    EXPECT_TRUE(plain.contains(hebrewRight)) << plain.toStdString();
    EXPECT_TRUE(plain.contains(englishRight)) << plain.toStdString();
    EXPECT_FALSE(plain.contains(misspelt)) << plain.toStdString();

    // The edited picture: the crop's size, its eyes dark.
    const QStringList edited = ProjectIni(
        book,
        QStringLiteral("s = [s for s in ini.sections() if s.split(';')[-1] == args[0]][0]\n"
                       "p = entry(args[0] + '.imagex')\n"
                       "open(args[1], 'wb').write(p or b'')\n"
                       "print(ini[s].get('data', ''))\n"),
        {editedId, Path(QStringLiteral("edited.jpg"))});
    const vtest::ToolResult size = vtest::RunTool(
        QStringLiteral("identify"),
        {QStringLiteral("-format"), QStringLiteral("%wx%h"), Path(QStringLiteral("edited.jpg"))});
    EXPECT_EQ(QString::fromLatin1(size.out),
              QStringLiteral("%1x%2").arg(kCrop.width()).arg(kCrop.height()))
        << edited.join(u' ').toStdString();
    for (const QPoint &eye : kEyes) {
        const QPoint at = eye - kCrop.topLeft();
        const vtest::ToolResult pixel =
            vtest::RunTool(QStringLiteral("convert"),
                           {Path(QStringLiteral("edited.jpg")), QStringLiteral("-format"),
                            QStringLiteral("%[fx:int(255*p{%1,%2}.r)] %[fx:int(255*p{%1,%2}.g)]")
                                .arg(at.x())
                                .arg(at.y()),
                            QStringLiteral("info:")});
        const QStringList rg = QString::fromLatin1(pixel.out).split(u' ');
        EXPECT_LT(rg.value(0).toInt(), 100) << "a red eye stayed: " << pixel.out.toStdString();
    }

    // Both framed photographs carry the same frame.
    const QStringList frames = ProjectIni(
        book,
        QStringLiteral("for i in args:\n"
                       "    s = [s for s in ini.sections() if s.split(';')[-1] == i][0]\n"
                       "    print(ini[s].get('effect3', '') + '|' + ini[s].get('effectp3', ''))\n"),
        {addedId, photoId});
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames[0].startsWith(QStringLiteral("{effect}/frame.lib;")))
        << frames[0].toStdString();
    EXPECT_EQ(frames[1], frames[0]);
}

INSTANTIATE_TEST_SUITE_P(Languages, NewBookJourney, ::testing::Values("en", "he"), LanguageName);

} // namespace
} // namespace vjourney
