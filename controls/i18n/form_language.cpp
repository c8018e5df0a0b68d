/*
 * Writes translated texts from language files into Qt widgets, choosing the setter by property
 * name and by widget class, and mirrors hand-placed forms for right-to-left languages.
 * SetComponentText dispatches on the lower-cased property name. Caption goes through SetCaption,
 * which tries specific widget classes first and falls back to SetPlainComponentText.
 * ApplyRightToLeft sets the direction and calls MirrorControls, which recurses through the
 * children and uses FlipChildPositions on each container. UseQtTranslation keeps one installed Qt
 * translator in function statics, and VclShortCutToKeySequence converts short-cut integers for the
 * ShortCut property.
 */
#include "controls/i18n/form_language.h"

#include "controls/dialogs/lng_message_form.h"
#include "core/diagnostics/debug_log.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

#include <memory>

namespace {

QStringList Lines(const QString &text) {
    // List texts are separated by CRLF. Only a trailing empty piece is dropped, so
    // "one\r\ntwo\r\n" gives two items.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The tab widget that shows Page as one of its tabs, or null.
QTabWidget *TabOwner(QWidget *page) {
    // A tab page's parent is the tab widget's inner QStackedWidget, whose parent is the
    // QTabWidget. A page of a bare QStackedWidget therefore gives null.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
}

bool SetCaption(QObject *c, const QString &text) {
    if (auto *a = qobject_cast<QAction *>(c)) {
        a->setText(text);
        return true;
    }
    // A menu is also a window widget, so it must be matched here to set its title rather than
    // falling through to the window-title case below.
    if (auto *m = qobject_cast<QMenu *>(c)) {
        m->setTitle(text);
        return true;
    }
    if (auto *g = qobject_cast<QGroupBox *>(c)) {
        g->setTitle(text);
        return true;
    }
    if (auto *b = qobject_cast<QAbstractButton *>(c)) {
        b->setText(text);
        return true;
    }
    if (auto *l = qobject_cast<QLabel *>(c)) {
        l->setText(text);
        return true;
    }
    if (auto *w = qobject_cast<QWidget *>(c)) {
        // A tab page gets its tab's text and a window gets its title; any other widget falls
        // through to the plain setter.
        if (QTabWidget *tabs = TabOwner(w)) {
            tabs->setTabText(tabs->indexOf(w), text);
            return true;
        }
        if (w->isWindow()) {
            w->setWindowTitle(text);
            return true;
        }
    }
    return SetPlainComponentText(c, QStringLiteral("Caption"), text);
}

} // namespace

bool TWidgetLanguageApplier::SetComponentText(QObject *c, const QString &property,
                                              const QString &text) {
    const QString p = property.toLower();
    if (p == QLatin1String("caption"))
        return SetCaption(c, text);
    if (p == QLatin1String("hint")) {
        // "short|long" hints: the short part is the tool tip.
        const QString tip = text.section(QLatin1Char('|'), 0, 0);
        if (auto *a = qobject_cast<QAction *>(c)) {
            a->setToolTip(tip);
            a->setStatusTip(text.section(QLatin1Char('|'), -1));
            return true;
        }
        if (auto *w = qobject_cast<QWidget *>(c)) {
            w->setToolTip(tip);
            return true;
        }
        return false;
    }
    if (p == QLatin1String("items")) {
        if (auto *box = qobject_cast<QComboBox *>(c)) {
            const int current = box->currentIndex();
            box->clear();
            box->addItems(Lines(text));
            // The current row is kept where it still exists. Index 1 of three stays 1 with two new
            // items; index 2 becomes 1; an empty list gives -1; a current of -1 stays -1.
            box->setCurrentIndex(qMin(current, box->count() - 1));
            return true;
        }
        if (auto *list = qobject_cast<QListWidget *>(c)) {
            list->clear();
            list->addItems(Lines(text));
            return true;
        }
        return false;
    }
    if (p == QLatin1String("lines") || p == QLatin1String("text")) {
        if (auto *e = qobject_cast<QPlainTextEdit *>(c)) {
            // Multi-line editors get the CRLF-separated lines joined with '\n'.
            e->setPlainText(Lines(text).join(QLatin1Char('\n')));
            return true;
        }
        if (auto *e = qobject_cast<QTextEdit *>(c)) {
            e->setPlainText(Lines(text).join(QLatin1Char('\n')));
            return true;
        }
        if (auto *e = qobject_cast<QLineEdit *>(c)) {
            e->setText(text);
            return true;
        }
        // Only an editable combo box takes a text. For a non-editable one, "Text" goes on to the
        // caption fallback and "Lines" returns false.
        if (auto *box = qobject_cast<QComboBox *>(c); box && box->isEditable()) {
            box->setEditText(text);
            return true;
        }
        return p == QLatin1String("text") && SetCaption(c, text);
    }
    if (p == QLatin1String("shortcut")) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Only actions take short-cuts. A text that is not a number, or the value 0, is refused
        // with false.
        if (auto *a = qobject_cast<QAction *>(c); a && ok && value != 0) {
            a->setShortcut(VclShortCutToKeySequence(value));
            return true;
        }
        return false;
    }
    // Any other property name is passed to the plain setter with its original case.
    return SetPlainComponentText(c, property, text);
}

void TWidgetLanguageApplier::ApplyRightToLeft(QObject *owner, bool rightToLeft) {
    auto *w = qobject_cast<QWidget *>(owner);
    // False does nothing at all, so a form that was already mirrored is not put back.
    if (!w || !rightToLeft)
        return;
    w->setLayoutDirection(Qt::RightToLeft);
    MirrorControls(w, true);
}

bool UseQtTranslation(const QString &Language) {
    // The language name and its translator outlive each call. The same name again, ignoring case,
    // just reports whether a translator is installed and loads nothing.
    static QString current;
    static std::unique_ptr<QTranslator> translator;
    if (Language.compare(current, Qt::CaseInsensitive) == 0)
        return translator != nullptr;
    // The name is stored before loading, so a language whose load failed is not retried on later
    // calls with that name.
    current = Language;
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    // The settings name a language in English words; Qt names it the same.
    QLocale::Language language = QLocale::AnyLanguage;
    // Each language after C is tried, comparing Qt's English name for it with the setting.
    for (int l = QLocale::C + 1; l <= QLocale::LastLanguage; ++l)
        if (QLocale::languageToString(QLocale::Language(l)).compare(Language, Qt::CaseInsensitive) == 0) {
            language = QLocale::Language(l);
            break;
        }
    // English and unknown names leave no translator, and the previous one has already been removed
    // by this point.
    if (language == QLocale::AnyLanguage || language == QLocale::English)
        return false;
    auto candidate = std::make_unique<QTranslator>();
    // This looks for the qtbase file for that locale in Qt's translations directory.
    if (!candidate->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        DebugLog(QStringLiteral("No Qt translation for %1").arg(Language));
        return false;
    }
    // The translator is kept and installed only once it has loaded.
    translator = std::move(candidate);
    QCoreApplication::installTranslator(translator.get());
    return true;
}

void InstallWidgetLanguageSupport() {
    // The function-local static lives until the program ends, so the pointer handed over stays
    // valid.
    static TWidgetLanguageApplier applier;
    SetLanguageApplier(&applier);
    InstallMessageFormHost();
}

void FlipChildPositions(QWidget *container) {
    // Tool bars and keepLeftToRight containers leave their children where they are.
    if (qobject_cast<QToolBar *>(container) || container->property("keepLeftToRight").toBool())
        return;
    // Children in a layout are placed (and mirrored) by the layout.
    if (container->layout())
        return;
    // Each child moves to width - childWidth - x. In a 300-pixel form, a button 80 wide at x 10
    // moves to 210.
    int width = container->contentsRect().width();
    // A notebook's page takes the notebook's size only when it is first
    // shown: until then its own size says nothing.
    if (auto *stack = qobject_cast<QStackedWidget *>(container->parentWidget()); stack && !TabOwner(container))
        width = stack->contentsRect().width();
    for (QObject *o : container->children()) {
        auto *child = qobject_cast<QWidget *>(o);
        // Child top-level windows are neither moved nor recursed into.
        if (!child || child->isWindow())
            continue;
        child->move(width - child->width() - child->x(), child->y());
    }
}

void MirrorControls(QWidget *container, bool recursive) {
    // Widgets without children return here, so their layout direction is left alone.
    if (container->children().isEmpty())
        return;
    // A keepLeftToRight container is still moved by its parent, and the recursion below still
    // reaches its child containers.
    const bool bar = qobject_cast<QToolBar *>(container) && !container->property("mirrorRightToLeft").toBool();
    if (bar || container->property("keepLeftToRight").toBool())
        container->setLayoutDirection(Qt::LeftToRight);
    FlipChildPositions(container);
    if (!recursive)
        return;
    for (QObject *o : container->children())
        if (auto *child = qobject_cast<QWidget *>(o); child && !child->isWindow())
            MirrorControls(child, true);
}

QKeySequence VclShortCutToKeySequence(int shortCut) {
    // The low byte is the virtual key; the modifier bits lie above it.
    const int vk = shortCut & 0xFF;
    int key = 0;
    // Digit and capital-letter codes equal Qt's key codes for the same characters.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = vk;
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else if (vk >= 0x60 && vk <= 0x69)
        key = Qt::Key_0 + (vk - 0x60);
    else {
        static const QHash<int, int> named = {
            {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},
            {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space},    {0x21, Qt::Key_PageUp},
            {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},      {0x24, Qt::Key_Home},
            {0x25, Qt::Key_Left},      {0x26, Qt::Key_Up},       {0x27, Qt::Key_Right},
            {0x28, Qt::Key_Down},      {0x2D, Qt::Key_Insert},   {0x2E, Qt::Key_Delete},
            {0x6A, Qt::Key_Asterisk},  {0x6B, Qt::Key_Plus},     {0x6D, Qt::Key_Minus},
            {0x6E, Qt::Key_Period},    {0x6F, Qt::Key_Slash},    {0xBB, Qt::Key_Plus},
            {0xBD, Qt::Key_Minus},
        };
        // Unknown codes give 0, which returns an empty sequence.
        key = named.value(vk, 0);
    }
    if (key == 0)
        return {};
    int mods = 0;
    if (shortCut & 0x2000)
        mods |= Qt::SHIFT;
    if (shortCut & 0x4000)
        mods |= Qt::CTRL;
    if (shortCut & 0x8000)
        mods |= Qt::ALT;
    // For example, 16467 is 0x4053: the low byte 0x53 is 'S' and 0x4000 adds Ctrl, giving Ctrl+S.
    return QKeySequence(key | mods);
}
