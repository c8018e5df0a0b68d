#pragma once
// The imaging units' diagnostics: failures that a routine turns into a
// Boolean result still leave a line here for the debug log.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcImaging)
