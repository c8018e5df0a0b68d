#pragma once
// The path expander without its wait for a project file still coming out of
// its archive: for asking whether the file is there yet, never for reading it.

#include <QString>

QString ReplaceVirtualPathsUnawaited(const QString &Text);
