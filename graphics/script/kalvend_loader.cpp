#include "graphics/script/kalvend_loader.h"

#include "core/util/codepage.h"

#include <QDir>
#include <QFile>

#include <array>
#include <dlfcn.h>

namespace {

using TBuffer = std::array<char, KALVEND_BUFFER_SIZE>;

// The text up to its first NUL, and never past the buffer even when the
// library left it unterminated.
QString BufferText(const TBuffer &buffer) {
    const auto len = static_cast<qsizetype>(qstrnlen(buffer.data(), buffer.size()));
    return CodePageToWide(QByteArray(buffer.data(), len), 1255);
}

enum class THebrewDatePart { Date, HolidayName };

// One call of the library's GetHebrewDate with three fresh buffers; the kind
// of holiday is not used.
QString CallHebrewDate(TGetHebrewDateProc proc, int day, int month, int year,
                       THebrewDatePart part) {
    if (proc == nullptr)
        return {};
    TBuffer date{}, name{}, kind{};
    proc(day, month, year, date.data(), name.data(), kind.data());
    return BufferText(part == THebrewDatePart::Date ? date : name);
}

QString DlError() {
    const char *e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

} // namespace

TKalvendLibrary::TKalvendLibrary(const QString &libraryPath) {
    if (!QDir::isAbsolutePath(libraryPath)) {
        error_ = QStringLiteral("Kalvend not loaded: \"%1\" is not an absolute path").arg(libraryPath);
        return;
    }
    handle_ = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        error_ = QStringLiteral("Kalvend not loaded: %1").arg(DlError());
        return;
    }
    // Each export is bound on its own; a missing one leaves only its routines unbound.
    hebrewDateProc_ = reinterpret_cast<TGetHebrewDateProc>(dlsym(handle_, "GetHebrewDate"));
    if (hebrewDateProc_ == nullptr)
        error_ = QStringLiteral("Kalvend export GetHebrewDate not bound: %1").arg(DlError());
    monthTitleProc_ = reinterpret_cast<TGetMonthTitleProc>(dlsym(handle_, "GetMonthTitle"));
    if (monthTitleProc_ == nullptr) {
        const QString e = QStringLiteral("Kalvend export GetMonthTitle not bound: %1").arg(DlError());
        error_ = error_.isEmpty() ? e : error_ + u'\n' + e;
    }
}

TKalvendLibrary::~TKalvendLibrary() {
    if (handle_ != nullptr)
        dlclose(handle_);
}

QString TKalvendLibrary::GetHebrewDate(int day, int month, int year) const {
    return CallHebrewDate(hebrewDateProc_, day, month, year, THebrewDatePart::Date);
}

QString TKalvendLibrary::GetHebrewHoliday(int day, int month, int year) const {
    return CallHebrewDate(hebrewDateProc_, day, month, year, THebrewDatePart::HolidayName);
}

QString TKalvendLibrary::GetHebrewMonth(int month, int year) const {
    if (monthTitleProc_ == nullptr)
        return {};
    TBuffer text{};
    monthTitleProc_(month, year, text.data());
    return BufferText(text);
}
