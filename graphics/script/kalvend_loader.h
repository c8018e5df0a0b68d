#pragma once
// Kalvend, the Hebrew calendar library, bound at run time. Each script engine
// holds one of these for its whole life: the library is opened by absolute
// path, its two exports are bound by name, and the code-page-1255 texts they
// write come back as wide text. When the library or an export is missing the
// matching routines are unbound and give "".

#include "hebrewcal/kalvend.h"

#include <QString>

class TKalvendLibrary {
public:
    // Only an absolute path is opened, never one searched for.
    explicit TKalvendLibrary(const QString &libraryPath);
    ~TKalvendLibrary();
    TKalvendLibrary(const TKalvendLibrary &) = delete;
    TKalvendLibrary &operator=(const TKalvendLibrary &) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    bool HasHebrewDate() const { return hebrewDateProc_ != nullptr; }
    bool HasMonthTitle() const { return monthTitleProc_ != nullptr; }
    // Why the library or an export is not there; empty when all is bound.
    QString ErrorString() const { return error_; }

    // The Hebrew date of a Gregorian day as day numeral and month name.
    QString GetHebrewDate(int day, int month, int year) const;
    // The name of the holiday on that day, "" when there is none.
    QString GetHebrewHoliday(int day, int month, int year) const;
    // The Hebrew month or months that a Gregorian month spans, with the year.
    QString GetHebrewMonth(int month, int year) const;

private:
    void *handle_ = nullptr;
    TGetHebrewDateProc hebrewDateProc_ = nullptr;
    TGetMonthTitleProc monthTitleProc_ = nullptr;
    QString error_;
};
