#pragma once
// Diagnostics of the document units that go on after a failure.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDocument)
