/*
 * Builds and runs the program's message dialog. CreateLngMessageDialog places every widget by hand
 * in dialog units of the font. The button width comes from the widest caption and the message
 * width from a binary search on the label's heightForWidth. Then icon, item rows or edit field,
 * and a centered button row are stacked into a fixed-size form. TMessageForm keeps the widgets,
 * turns clicks and Escape into modal results, and Result reads the boxes, radio and edit text once
 * exec returns. InstallMessageFormHost registers a single static host, which builds and runs a
 * form for each request.
 */
#include "controls/dialogs/lng_message_form.h"

#include "controls/i18n/form_language.h"
#include "core/environment/help.h"
#include "core/i18n/language_source.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

namespace {

// mtCustom and any unlisted type give a null icon, which leaves out both the icon label and its
// column.
QIcon KindIcon(int dlgType) {
    QStyle *style = QApplication::style();
    switch (dlgType) {
    case mtWarning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case mtError: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case mtInformation: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case mtConfirmation: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    default: return {};
    }
}

// Empty fields are kept: "a;;b" gives three entries.
QStringList Fields(const QString &list) { return list.split(QLatin1Char(';')); }

class TMessageFormHost final : public TMessageDialogHost {
public:
    TMessageDialogResult Run(const TMessageDialogRequest &request) override {
        // The form is destroyed when Run returns, after its result was read.
        std::unique_ptr<TMessageForm> form = CreateLngMessageDialog(request);
        form->exec();
        return form->Result();
    }
};

} // namespace

TMessageForm::TMessageForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MessageForm"));
    lngSource_ = new TLanguageSource(this);
    lngSource_->setObjectName(QStringLiteral("LNGSource"));
    lngSource_->SetReadLanguageFromIni(true);
    lngSource_->SetSectionName(QStringLiteral("LanguageSource"));
    lngSource_->Loaded();
}

TMessageForm::~TMessageForm() = default;

QPushButton *TMessageForm::Button(TMsgDlgBtn button) const {
    // Buttons that are not shown stay null, because the array starts zeroed.
    return button < kMsgDlgButtonCount ? buttons_[button] : nullptr;
}

TMessageDialogResult TMessageForm::Result() const {
    TMessageDialogResult r;
    r.ModalResult = result();
    // Only the first 31 boxes reach the mask, with box i giving bit i: first and third checked
    // gives 5.
    for (int i = 0; i < checkBoxes_.size() && i < 31; ++i)
        if (checkBoxes_[i]->isChecked())
            r.CheckMask |= 1u << i;
    // The last checked radio wins; if none is checked, RadioIndex keeps its default.
    for (int i = 0; i < radios_.size(); ++i)
        if (radios_[i]->isChecked())
            r.RadioIndex = i;
    if (edit_)
        r.EditText = edit_->text();
    return r;
}

// Escape and the window's close button both end here. EscapeResult picks the answer from the
// buttons shown, so Yes and No give mrNo.
void TMessageForm::reject() { done(EscapeResult(shown_)); }

void TMessageForm::ButtonClick(TMsgDlgBtn button) {
    if (button == mbHelp) {
        // Help keeps the dialog open; a zero context sends an empty topic.
        ShowHelp(helpCtx_ ? QString::number(helpCtx_) : QString());
        return;
    }
    done(ButtonModalResult(button));
}

std::unique_ptr<TMessageForm> CreateLngMessageDialog(const TMessageDialogRequest &q) {
    auto form = std::make_unique<TMessageForm>();
    TMessageForm &f = *form;
    f.shown_ = q.Buttons;
    f.helpCtx_ = q.HelpCtx;
    f.helpFile_ = q.HelpFile;
    f.setFont(QApplication::font("QMessageBox"));
    f.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Dialog units from the font's average character size.
    const QFontMetrics fm(f.font());
    // cx is the average character width and cy the line height; a horizontal dialog unit is cx/4
    // and a vertical one cy/8. With cx = 6 and cy = 13: horzMargin 12, vertMargin 13, horzSpacing
    // 15, vertSpacing 16, buttonHeight 22, buttonSpacing 6, buttonWidth 75.
    const int cx = fm.horizontalAdvance(
                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int cy = fm.height();
    const int horzMargin = 8 * cx / 4, vertMargin = 8 * cy / 8;
    const int horzSpacing = 10 * cx / 4, vertSpacing = 10 * cy / 8;
    const int buttonHeight = 14 * cy / 8, buttonSpacing = 4 * cx / 4;
    int buttonWidth = 50 * cx / 4;

    // Custom captions go to the shown buttons in bit order, one field each; an empty field stays
    // empty, and buttons beyond the list get the translated caption.
    const QStringList custom = q.ButtonCaptions.isEmpty() ? QStringList() : Fields(q.ButtonCaptions);
    QString captions[kMsgDlgButtonCount];
    int shownCount = 0;
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        if (!((q.Buttons >> b) & 1u))
            continue;
        const auto btn = static_cast<TMsgDlgBtn>(b);
        captions[b] = shownCount < custom.size() ? custom[shownCount]
                                                 : f.lngSource_->GetTextW(ButtonCaptionKey(btn));
        ++shownCount;
        // Every button takes the widest caption plus 16 pixels, but never less than 50 dialog
        // units.
        buttonWidth = qMax(buttonWidth, fm.horizontalAdvance(captions[b]) + 16);
    }

    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // Measured by the label itself, so that it breaks its lines exactly where
    // they were measured: the narrowest width that needs no more lines than
    // half the screen's width.
    f.message_ = new QLabel(q.Msg, &f);
    f.message_->setObjectName(QStringLiteral("Message"));
    f.message_->setWordWrap(true);
    f.message_->setTextFormat(Qt::PlainText);
    // Glyphs that reach past their advance (Hebrew letters at the start of a
    // right-to-left line) would be cut at the edge.
    f.message_->setContentsMargins(4, 0, 4, 0);
    // The reading direction changes where lines break.
    if (f.lngSource_->IsRightToLeft())
        f.message_->setLayoutDirection(Qt::RightToLeft);
    // The height at half the screen width is the target. The search narrows to the smallest width
    // whose wrapped height is no greater: narrow always stays within 1 and wide within maxWidth,
    // and they meet at that width. A short message ends near its own width; a long one keeps its
    // line count but balances the lines.
    const int maxWidth = screenWidth / 2;
    const int height = f.message_->heightForWidth(maxWidth);
    int narrow = 1, wide = maxWidth;
    while (narrow < wide) {
        const int mid = (narrow + wide) / 2;
        if (f.message_->heightForWidth(mid) <= height)
            wide = mid;
        else
            narrow = mid + 1;
    }
    // Right-aligned lines keep their breaking space at the far end: room for it.
    const int width = wide + fm.horizontalAdvance(QLatin1Char(' '));
    // An empty message takes no room at all. The edit style widens the text column to at least 200
    // pixels, because the edit field and the check rows take their width from it.
    QRect text(0, 0, q.Msg.isEmpty() ? 0 : width, q.Msg.isEmpty() ? 0 : height);
    if (q.Style == dsEdit)
        text.setWidth(qMax(text.width(), 200));

    const QIcon icon = KindIcon(q.DlgType);
    const bool hasIcon = !icon.isNull();
    // The icon column is 32 pixels plus horzSpacing, and the message starts after it.
    const int iconTextWidth = hasIcon ? text.width() + 32 + horzSpacing : text.width();
    const int iconTextHeight = hasIcon ? qMax(text.height(), 32) : text.height();

    QStringList items;
    if (q.Style == dsCheckBoxes || q.Style == dsRadioButtons) {
        for (const QString &c : Fields(q.ItemCaptions))
            if (!c.isEmpty())
                items << c;
        // Empty item captions are dropped. If none remain, one unlabelled item is still shown, so
        // the style never shows nothing.
        if (items.isEmpty())
            items << QString();
    }
    int rows = 0, rowHeight = 0, gap = 0;
    if (!items.isEmpty()) {
        rows = static_cast<int>(items.size());
        rowHeight = 12 * cy / 8;
        gap = vertSpacing;
    } else if (q.Style == dsEdit) {
        rows = 1;
        // 21 pixels at 96 dpi, scaled by the screen's logical dpi: 144 dpi gives 31.
        rowHeight = 21 * (screen ? qRound(screen->logicalDotsPerInch()) : 96) / 96;
    }

    // Three buttons of 75 with spacing 6 give 225 + 12 = 237.
    const int groupWidth = shownCount ? shownCount * buttonWidth + (shownCount - 1) * buttonSpacing : 0;
    const int clientWidth = qMax(iconTextWidth, groupWidth) + 2 * horzMargin;
    const int clientHeight = iconTextHeight + rows * rowHeight + gap + buttonHeight + vertSpacing +
                             2 * vertMargin;
    f.setFixedSize(clientWidth, clientHeight);

    f.setWindowTitle(q.DlgType == mtCustom ? QCoreApplication::applicationName()
                                           : f.lngSource_->GetTextW(DialogTitleKey(q.DlgType)));
    if (hasIcon) {
        f.image_ = new QLabel(&f);
        f.image_->setObjectName(QStringLiteral("Image"));
        f.image_->setPixmap(icon.pixmap(32, 32));
        f.image_->setGeometry(horzMargin, vertMargin, 32, 32);
    }
    const int messageLeft = horzMargin + iconTextWidth - text.width();
    f.message_->setGeometry(messageLeft, vertMargin, text.width(), text.height());

    int top = vertMargin + iconTextHeight + vertSpacing;
    for (int i = 0; i < items.size(); ++i) {
        QAbstractButton *item;
        if (q.Style == dsCheckBoxes) {
            auto *box = new QCheckBox(items[i], &f);
            box->setObjectName(QStringLiteral("Checkbox%1").arg(i + 1));
            // Boxes past the 31st always start unchecked; a mask of 5 checks the first and the
            // third.
            box->setChecked(i < 31 && ((q.CheckMask >> i) & 1u));
            f.checkBoxes_ << box;
            item = box;
        } else {
            auto *radio = new QRadioButton(items[i], &f);
            radio->setObjectName(QStringLiteral("Radiobutton%1").arg(i + 1));
            radio->setChecked(i == 0);
            f.radios_ << radio;
            item = radio;
        }
        item->setGeometry(messageLeft, top + i * rowHeight, text.width(), rowHeight);
    }
    if (q.Style == dsEdit) {
        f.edit_ = new QLineEdit(&f);
        f.edit_->setObjectName(QStringLiteral("Edit"));
        f.edit_->setLayoutDirection(Qt::LeftToRight);
        f.edit_->setProperty("keepLeftToRight", true);
        // The edit is two thirds of the text column wide and is centered across the whole form.
        const int w = text.width() * 2 / 3;
        f.edit_->setGeometry((clientWidth - w) / 2, top, w, rowHeight);
        if (!q.EditText.isEmpty()) {
            f.edit_->setText(q.EditText);
            f.edit_->setCursorPosition(0);
        }
    }
    // The extra gap appears only under item rows, not under the edit field.
    top += rows * rowHeight + gap;

    const TMsgDlgBtn enter = DefaultButton(q.Buttons);
    int left = (clientWidth - groupWidth) / 2;
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        if (!((q.Buttons >> b) & 1u))
            continue;
        const auto btn = static_cast<TMsgDlgBtn>(b);
        auto *button = new QPushButton(captions[b], &f);
        button->setObjectName(ButtonName(btn));
        button->setGeometry(left, top, buttonWidth, buttonHeight);
        // Without auto-default, focus on another button does not move the Enter key's default away
        // from the chosen one.
        button->setAutoDefault(false);
        button->setDefault(btn == enter);
        QObject::connect(button, &QPushButton::clicked, &f, [&f, btn] { f.ButtonClick(btn); });
        f.buttons_[b] = button;
        left += buttonWidth + buttonSpacing;
    }

    QWidget *focus = nullptr;
    if (q.Style == dsEdit)
        focus = f.edit_;
    else if (q.FocusOk && f.buttons_[mbOK])
        focus = f.buttons_[mbOK];
    // OK follows the first check box both ways: unchecking it disables OK again.
    if (q.OkNeedsCheck && f.buttons_[mbOK] && !f.checkBoxes_.isEmpty()) {
        QPushButton *ok = f.buttons_[mbOK];
        ok->setEnabled(false);
        QObject::connect(f.checkBoxes_.first(), &QCheckBox::toggled, ok, &QPushButton::setEnabled);
    }
    if (focus)
        focus->setFocus();

    // A negative coordinate centers that axis alone: X = 100 with Y = -1 puts the form at x 100,
    // vertically centered in the available area.
    if (q.X >= 0 || q.Y >= 0) {
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        f.move(q.X >= 0 ? q.X : avail.x() + (avail.width() - clientWidth) / 2,
               q.Y >= 0 ? q.Y : avail.y() + (avail.height() - clientHeight) / 2);
    } else if (screen) {
        f.move(screen->availableGeometry().center() - QPoint(clientWidth / 2, clientHeight / 2));
    }

    // Runs last, once every control exists with its final geometry.
    if (f.lngSource_->IsRightToLeft())
        f.lngSource_->ReloadLanguage();
    return form;
}

void InstallMessageFormHost() {
    // The static host lives for the whole program; calling this again registers the same object
    // again.
    static TMessageFormHost host;
    SetMessageDialogHost(&host);
}
