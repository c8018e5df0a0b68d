/*
 * Draws calendar drawings over a checkerboard and lets the user pick a calendar style from a
 * library. CalendarStylePicture and CalendarStyleThumbnail render a drawing into a Bitmap32. The
 * thumbnail applies the given style sheets only while it paints, then puts the drawing's own style
 * sheets back. BrowseCalendarStyles pops up the library browser and asks the caller's Thumbnail
 * callback for each item's picture, passing the style text that ReadStyleAtEntry reads. It then
 * reads the picked entry's "DATA" text, and a read error goes through CalendarStyleErrorText into
 * a message box.
 */
#include "workspace/tools/calendar_styles.h"

#include "controls/library/zu_lib_browser.h"
#include "core/environment/settings.h"
#include "core/environment/url_placeholders.h"
#include "core/formats/library_io.h"
#include "core/i18n/language_source.h"
#include "core/i18n/message_dlg.h"
#include "core/diagnostics/debug_log.h"
#include "core/util/errors.h"
#include "core/util/geometry.h"
#include "graphics/imaging/bitmap_helpers.h"
#include "graphics/script/zu_svg.h"
#include "platform/graphics32/bitmap32.h"

#include <QWidget>

#include <cmath>

namespace {

constexpr TColor32 kWhite = 0xFFFFFFFFu;
constexpr TColor32 kLightGrey = 0xFFCCCCCCu;

} // namespace

QImage CalendarStylePicture(TZuClipart &Drawing, QSize Box, bool Cover, int CellShift) {
    const int w = int(std::lround(Drawing.Width)), h = int(std::lround(Drawing.Height));
    if (Drawing.IsEmpty() || w <= 0 || h <= 0 || Box.width() <= 0 || Box.height() <= 0)
        return {};
    // With Cover the bitmap takes the box size and the larger covering size is centred in it, so
    // negative offsets cut the overhang. Otherwise the bitmap is exactly the fitted size and the
    // drawing sits at 0,0.
    const QSize size = Cover ? CoverSizeForBox(w, h, Box.width(), Box.height())
                             : FitSizeInBox(w, h, Box.width(), Box.height());
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    Bitmap32 bmp(Cover ? Box.width() : size.width(), Cover ? Box.height() : size.height());
    CheckerboardFill(bmp, kWhite, kLightGrey, CellShift);
    const QRect at((bmp.Width() - size.width()) / 2, (bmp.Height() - size.height()) / 2, size.width(),
                   size.height());
    Drawing.PaintToBitmap32(bmp, at, true);
    // The copy detaches the image from the bitmap, which is destroyed on return.
    return bmp.Image().copy();
}

QImage CalendarStyleThumbnail(TZuClipart &Drawing, const QString &Style) {
    const int w = int(std::lround(Drawing.Width)), h = int(std::lround(Drawing.Height));
    QSize size = FitSizeInBox(w, h, 96, 48);
    // A drawing without height gives no thumbnail rather than a division by 0.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    // The fitted size is scaled up to 48 pixels high with its aspect kept. For example, 400 x 100
    // fits as 96 x 24, and 96 * 48 / 24 makes it 192 x 48.
    if (size.height() < 48)
        size = QSize(int(std::lround(size.width() * 48.0 / size.height())), 48);
    // The drawing's own sheets are saved so that both the normal path and the exception path below
    // can restore them.
    const QString own = Drawing.GetStyleSheetsText();
    QImage out;
    try {
        Drawing.SetStyleSheetsText(Style);
        Bitmap32 bmp(size.width(), size.height());
        // A shift of 3 gives cells 4 pixels wide.
        CheckerboardFill(bmp, kWhite, kLightGrey, 3);
        Drawing.PaintToBitmap32(bmp, bmp.BoundsRect(), true);
        out = bmp.Image().copy();
    } catch (...) {
        Drawing.SetStyleSheetsText(own);
        throw;
    }
    Drawing.SetStyleSheetsText(own);
    return out;
}

std::optional<QString> ReadStyleAtEntry(QIODevice *Stream) {
    // Any stream that is not a library reader yields no style.
    auto *reader = dynamic_cast<TZuLibReader *>(Stream);
    if (!reader || !reader->NextChunk(reader->size()) ||
        !TChunkMgr::SameTag(reader->Chunk().Header.Tag, QByteArrayLiteral("DATA")))
        return std::nullopt;
    return QString::fromUtf8(ReadEntryDataText(*reader));
}

QString CalendarStyleErrorText(const QString &Detail) {
    const QString text = GetLngTextW(MainLanguageFile(), CurrentOrDefaultLanguage(), QStringLiteral("CALENDARSTYLES"),
                                     QStringLiteral("MsgCalendarStyleError"));
    // When the translation is missing, the bare "%s" format shows only the detail.
    return FillTextArgs(IsMissingText(text) ? QStringLiteral("%s") : text, {Detail});
}

std::optional<QString> BrowseCalendarStyles(QWidget *Control, QPoint Point, const QString &Library,
                                             const std::function<QImage(const QString &Style)> &Thumbnail) {
    TZuLibBrowser browser(Control);
    browser.Sources = {Library};
    browser.LibraryMode = true;
    // The lambda holds Thumbnail by reference, which is valid because the browser is local and
    // only calls it during Popup.
    browser.OnAddItem = [&Thumbnail](TZuLibBrowser *, TZuLibBrowserItem &Item, QIODevice *Stream) {
        // A thumbnail that cannot be drawn leaves the item without one.
        try {
            if (const std::optional<QString> style = ReadStyleAtEntry(Stream); style && Thumbnail)
                Item.Thumbnail = Thumbnail(*style);
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Calendar style thumbnail: ") + QString::fromLocal8Bit(e.what()));
        }
    };
    // A closed popup, no pick, or the no-selection cell all return nothing.
    if (!browser.Popup(Control, Point, 1, 4) || !browser.Picked() || browser.PickedItem()->NoSelection)
        return std::nullopt;
    try {
        if (!browser.OpenPickedEntry(browser.PickedItem()->Source, QByteArrayLiteral("STY "),
                                     QByteArrayLiteral("DATA")))
            return std::nullopt;
        return QString::fromUtf8(ReadEntryDataText(*browser.Reader()));
    } catch (const EZuError &e) {
        DebugLog(QStringLiteral("Calendar style: ") + e.Message());
        LngMessageDlg(CalendarStyleErrorText(e.Message()), mtError, MsgButtons({mbOK}), 0);
        return std::nullopt;
    }
}
