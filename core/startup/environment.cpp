/*
 * Sets up and tears down the process-wide start-up state in two passes, and holds the values other
 * code reads through the small getters. The first pass of InitEnvironment registers folders, takes
 * the product title for the single-instance mutex and the application name, and reads the project
 * extension. The second pass removes stale save temporaries, opens settings, picks the language,
 * and fills in the direction, tool swap, image extensions and GUI colours. The integrity test sums
 * the file sizes listed in the product config and compares an MD5 of that sum. ReleaseEnvironment
 * closes the log before deleting the working folder that holds it.
 */
#include "core/startup/environment.h"

#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/debug_log.h"
#include "core/environment/folders.h"
#include "core/environment/placeholders.h"
#include "core/environment/resources.h"
#include "core/environment/settings.h"
#include "core/i18n/language_file.h"
#include "core/util/colors.h"
#include "core/util/file_utils.h"
#include "core/util/files_ext.h"
#include "core/util/ini_engine.h"
#include "core/util/printer_dc.h"
#include "core/util/single_instance.h"
#include "platform/codecs/image_format.h"
#include "platform/files/atomic_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

// Each initial value matches the fallback InitEnvironment uses when a setting is missing, so the
// getters give the same results before the second pass as with an empty setting.
QString g_projectExtension = QStringLiteral(".vbk");
bool g_rightToLeft = false;
bool g_swapTools = false;
std::array<QRgb, 5> g_guiColors = {0x80ADCAFF, 0x80E3EDFF, 0x80FFD9A3, 0, 0xFF0063EF};
QString g_imageExtensions = QStringLiteral(".jpg.jpeg.jpe");
// Set in the second pass and cleared by ReleaseEnvironment; empty means there is nothing to
// delete.
QString g_workingFolder; // {wtmp} as made by this process

} // namespace

QString ProjectExtension() { return g_projectExtension; }
bool RightToLeftLayout() { return g_rightToLeft; }
void SetRightToLeftLayout(bool value) { g_rightToLeft = value; }
bool SwapTools() { return g_swapTools; }
const std::array<QRgb, 5> &GuiColors() { return g_guiColors; }
QString ImageFileExtensions() { return g_imageExtensions; }
QString ImageEditorExtensions() { return QStringLiteral(".bmp.png.jpg.jpe.jpeg.tif.tiff"); }

void RegisterJpegAliasExtensions() {
    for (const char *extension : {"thumb", "image"})
        RegisterImageExtension(QLatin1String(extension), ImageKind::Jpeg);
}

// In the first pass the result is what RegisterFolders returned. In the second pass it is false
// when settings, language or price lists fail; these run in that order and stop at the first
// failure.
bool InitEnvironment(bool firstPass) {
    const bool registered = RegisterFolders(firstPass);
    const QString title = ReadProductSetting(QStringLiteral("title"));
    CreateNamedMutex(title);
    // The name only: a display name would be appended to every window title.
    QCoreApplication::setApplicationName(title);
    g_projectExtension = ReadProductSetting(QStringLiteral("extension"), QStringLiteral("engine"),
                                            QStringLiteral(".vbk"));
    if (firstPass)
        return registered;
    // Remembered here so that ReleaseEnvironment deletes exactly the folder this expansion names.
    g_workingFolder = ExpandPath(QStringLiteral("{wtmp}"));
    // Saves killed in an earlier run leave their temporary files where the
    // program saves most: settings, projects and orders.
    for (const char *folder : {"{_application}", "{_projects}", "{_orders}"})
        RemoveStaleAtomicTemps(ExpandPath(QLatin1String(folder)));

    if (!OpenUserSettings() || !SelectLanguage() || !RefreshPriceLists())
        return false;
    // The debug log and the crash handler start only after the user settings have opened and a
    // language was chosen.
    InitDebugLog();
    InstallCrashHandler();
    g_imageExtensions = ReadProductSetting(QStringLiteral("imageformats"), {},
                                           QStringLiteral(".jpg.jpeg.jpe"));
    RegisterJpegAliasExtensions();
    // The direction follows the language picked by SelectLanguage above, so this line must stay
    // after it.
    g_rightToLeft = GetLanguageInfo(CurrentLanguage()).RightToLeft;
    g_swapTools = ReadProductSetting(QStringLiteral("swaptools")) == QLatin1String("1");
    const char *keys[] = {"color_image", "color_text", "color_dynobj", "color_thumbcaption",
                          "color_textdraw"};
    const std::array<QRgb, 5> defaults = {0x80ADCAFF, 0x80E3EDFF, 0x80FFD9A3, 0, 0xFF0063EF};
    // keys[i] and defaults[i] belong together. A missing setting keeps the default, but text that
    // HexToRgb cannot read (more than eight digits, or a non-hex digit) gives 0 instead.
    for (size_t i = 0; i < defaults.size(); ++i) {
        const QString text = ReadProductSetting(QLatin1String(keys[i]), QStringLiteral("gui"));
        g_guiColors[i] = text.isEmpty() ? defaults[i] : HexToRgb(text, defaults[i]);
    }
    // Only a GUI application has a layout direction; a plain QCoreApplication skips this.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(g_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    MoveOldProjects();
    LoadCursors();
    BuildHatchPatterns();
    return true;
}

// Adds the size of one integrity item under {data} to sum. A name with a dot is one file; a name
// without a dot is an extension, and every file FindFilesByExt returns for it counts. Each size is
// cut to 32 bits, and the sum wraps modulo 2^32.
void AddIntegrityItemSize(const QString &item, quint32 &sum) {
    const QString data = ExpandPath(QStringLiteral("{data}/"));
    if (item.contains(QLatin1Char('.'))) {
        sum += static_cast<quint32>(FileSizeByName(data + item));
        return;
    }
    QStringList files;
    FindFilesByExt(data, item, false, files);
    for (const QString &f : files)
        sum += static_cast<quint32>(FileSizeByName(f));
}

// Example: a sum of 1234 hashes the four bytes "1234". toHex gives lowercase digits, and
// CheckInstallationIntegrity compares case-sensitively.
QString IntegrityChecksum(quint32 sum) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(sum), QCryptographicHash::Md5).toHex());
}

// Fails without {data}/license.dat or without a product config. Otherwise it sums items "0" to
// count-1 of [integrity] and compares the checksum. An empty checksum entry accepts any sum, and
// any std::exception counts as failure.
bool CheckInstallationIntegrity() {
    try {
        if (!FileOrFolderExists(ExpandPath(QStringLiteral("{data}/license.dat"))))
            return false;
        TZuMemIniFile *ini = ProductConfig();
        if (!ini)
            return false;
        quint32 sum = 0;
        const int count = ini->ReadInteger(QStringLiteral("integrity"), QStringLiteral("count"), 0);
        for (int n = 0; n < count; ++n)
            AddIntegrityItemSize(ini->ReadString(QStringLiteral("integrity"), QString::number(n)), sum);
        const QString checksum = ini->ReadString(QStringLiteral("integrity"), QStringLiteral("checksum"));
        return checksum.isEmpty() || IntegrityChecksum(sum) == checksum;
    } catch (const std::exception &) {
        return false;
    }
}

void ReleaseEnvironment() {
    ReleaseHatchPatterns();
    // The file is removed only when a help redirect page was set.
    if (!HelpRedirectPage().isEmpty())
        QFile::remove(HelpRedirectPage());
    ReleaseSettings();
    // The log lives in the working folder.
    ReleaseDebugLog();
    // Only the working folder this process made (or checked as its own) goes.
    if (!g_workingFolder.isEmpty() && !g_workingFolder.startsWith(QLatin1Char('{')))
        DeleteFolderTreeW(g_workingFolder);
    // Cleared so that a second call deletes nothing.
    g_workingFolder.clear();
    ReleaseWorkingFolder();
    FreeCachedPrinterDC();
}
